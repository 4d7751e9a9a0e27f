// A table of the peaks of every Y column of the current worksheet.
const ws = wks();
const table = newSheet(ws.name + " peaks");
const names = [], positions = [], heights = [];

for (const c of ws.yColumns) {
    const label = c.longName || c.name;
    try {
        const r = ws.findPeaks(c, {prominence: 3, auto: false});
        for (const p of r.peaks) {
            names.push(label);
            positions.push(p.x);
            heights.push(p.y);
        }
    } catch (e) {
        print(label, "–", e.message);   // no peaks in this column: skip it
    }
}

const a = table.col("A");
a.values = names;
a.role = "label";
a.longName = "Column";
const b = table.col("B");
b.values = positions;
b.longName = "Peak position";
table.addCol({longName: "Height", values: heights});
table.show();
