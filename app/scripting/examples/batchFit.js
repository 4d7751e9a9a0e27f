// Fit the same model to every CSV file of a folder and collect the parameters in one worksheet.
const folder = "~/Desktop/data";   // change this to the folder of your files

const files = listFiles(folder, "*.csv");
const summary = newSheet("Fit Summary");
const names = [], centers = [], widths = [], areas = [], r2s = [];

const batch = newFolder("Batch fit");
setFolder(batch);   // new worksheets and graphs now go into this folder

for (const file of files) {
    const ws = importFile(file);
    const y = ws.yColumns[0];
    const g = ws.plot(y, "scatter");
    const r = ws.fit(y, "Gauss", {graph: g.id});   // any built-in or user function name
    names.push(stem(file));
    centers.push(r.params.xc);
    widths.push(r.derived.FWHM);
    areas.push(r.params.A);
    r2s.push(r.r2);
    print(stem(file), "xc =", r.params.xc.toFixed(3), "R² =", r.r2.toFixed(4));
}

const a = summary.col("A");
a.values = names;
a.longName = "File";
a.role = "label";
const b = summary.col("B");
b.values = centers;
b.longName = "Center";
summary.addCol({longName: "FWHM", values: widths});
summary.addCol({longName: "Area", values: areas});
summary.addCol({longName: "R²", values: r2s});

setFolder(null);
summary.show();
