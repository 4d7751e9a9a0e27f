// Columns behave like arrays; formulas set with setValues() recalculate automatically when the
// columns they use change.
const ws = newSheet("Tauc");
const wavelengths = [], absorbances = [];
for (let l = 300; l <= 600; l += 2) {
    wavelengths.push(l);
    absorbances.push(1 / (1 + Math.exp((l - 420) / 12)) + 0.02 * Math.random());
}

const a = ws.col("A");
a.values = wavelengths;
a.longName = "Wavelength";
a.units = "nm";
const b = ws.col("B");
b.values = absorbances;
b.longName = "Absorbance";

// Photon energy, and the Tauc quantity (alpha h nu)^2 for a direct transition.
const energy = ws.setValues(null, "1240/col(A)", {longName: "h\\g(n)", units: "eV", role: "x"});
const tauc = ws.setValues(null, "(2.303*col(B)*1240/col(A))^2", {longName: "(\\g(a)h\\g(n))\\+(2)"});

print("mean absorbance", b.mean.toFixed(4), "±", b.sd.toFixed(4));

ws.plot(tauc, "line").set({title: "Tauc plot", xtitle: "h\\g(n) (eV)"});
