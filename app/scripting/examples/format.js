// Plot every Y column of the current worksheet and style the graph for a journal figure.
const ws = wks();
const g = ws.plot(ws.yColumns, "line");
g.set({
    width: 8.5, height: 6.4, font: "Arial", fontSize: 8,
    xtitle: "2\\g(q) (°)", ytitle: "Intensity (a.u.)",
    legend: true, grid: false,
    curves: [{color: "#1f77b4", lineWidth: 1}, {color: "#d62728", lineWidth: 1}],
});

// Keep the style for later graphs: ws.plot(cols, "line", {template: "My XRD style"})
// g.saveAsTemplate("My XRD style");
// Export the figure (.png and .tif take {dpi: 600}):
// g.export("~/Desktop/figure.pdf");
