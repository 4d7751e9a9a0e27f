// A synthetic in-situ temperature series, twelve scans, shown as a 3D surface and a 3D waterfall.
const ws = newSheet("In situ");
const x = [];
for (let i = 0; i <= 200; i++) x.push(Math.round((20 + 0.2 * i) * 10) / 10);   // 20 to 60 in steps of 0.2
const a = ws.col("A");
a.values = x;
a.longName = "2\\g(q)";
a.units = "°";

const scans = [];
for (let k = 0; k <= 11; k++) {
    const temperature = 300 + 25 * k;
    const c = k === 0 ? ws.col("B") : ws.addCol({});
    c.values = x.map((v) => Math.exp(-((v - 38 + 0.15 * k) ** 2) / 0.3) +
                            0.5 * Math.exp(-((v - 45) ** 2) / 0.5) * (1 - k / 12));
    c.longName = temperature + " K";   // the scan's position on the temperature axis
    scans.push(c);
}

ws.plot(scans, "surface").set({ytitle: "T (K)", ztitle: "Intensity"});
ws.plot(scans, "waterfall").set({ytitle: "T (K)", azimuth: -30, elevation: 30});
