"use strict";
// The object interface that scripts are written against: the global functions, `console`,
// `project` and the classes Column, Sheet, Graph and Folder. Each member is a thin call of one
// native of `__lx`; nothing is cached, so every read shows the project as it is now. Evaluated
// once when the engine is set up: no native may be called while this text runs (the main thread
// waits for the set-up then), so everything here only defines.

// print's text form of a value: objects and arrays as JSON indented by one blank, all else String.
function __fmt(v) {
    return v !== null && typeof v === "object" ? JSON.stringify(v, null, 1) : String(v);
}

// An item given to a native: a handle stands for its id, anything else for itself.
function __id(v) {
    return v && typeof v === "object" && "id" in v ? v.id : v;
}

// A column reference: a Column (or anything with a name) stands for its name. Reading the name
// of null throws, as JavaScript does.
function __ref(r) {
    return r.name ?? r;
}

// A single value where a list is wanted is a list of one.
function __list(v) {
    return Array.isArray(v) ? v : [v];
}

function __refs(v) {
    return __list(v).map((r) => __ref(r));
}

function print(...values) {
    __lx.print(values.map((v) => __fmt(v)).join(" "));
}

var console = { log: print, info: print, warn: print, error: print };

function alert(msg) {
    __lx.message(String(msg));
}

function wks(name) {
    return new Sheet(__lx.findSheet(name ?? null));
}

function graph(name) {
    return new Graph(__lx.findGraph(name ?? null));
}

function newSheet(name) {
    return new Sheet(__lx.newSheet(name ?? null));
}

function importFile(path) {
    const ids = __lx.importFile(path) || [];
    return new Sheet(ids[0]);
}

function importFiles(path) {
    const ids = __lx.importFile(path) || [];
    return ids.map((id) => new Sheet(id));
}

function listFiles(dir, pattern = "*") {
    return __lx.listFiles(dir, pattern);
}

function readText(path) {
    return __lx.readText(path);
}

function writeText(path, text) {
    __lx.writeText(path, String(text));
}

function newFolder(name, parent) {
    return new Folder(__lx.newFolder(name, parent ? __id(parent) : null));
}

function setFolder(folder) {
    __lx.setActiveFolder(folder ? __id(folder) : null);
}

function newLayout(graphs, opts = {}) {
    return __lx.newLayout(graphs.map((g) => __id(g)), opts);
}

function fitFunctions() {
    return __lx.fitFunctions();
}

// Paths are split at "/" only.
function basename(p) {
    return String(p).split("/").pop();
}

function stem(p) {
    const base = basename(p);
    const dot = base.lastIndexOf(".");
    return dot < 0 ? base : base.slice(0, dot);
}

function dirname(p) {
    const parts = String(p).split("/");
    parts.pop();
    return parts.join("/");
}

var project = {
    get sheets() {
        return __lx.sheets().map((s) => new Sheet(s.id));
    },
    get graphs() {
        return __lx.graphs().map((g) => new Graph(g.id));
    },
    save(path) {
        return __lx.saveProject(path ?? null);
    },
};

class Column {
    constructor(sheet, ref) {
        this.sheet = sheet;
        this.ref = ref;
    }
    get info() {
        return __lx.colInfo(this.sheet.id, this.ref);
    }
    get name() {
        return this.info.short;
    }
    get longName() {
        return this.info.long;
    }
    set longName(v) {
        __lx.setColProps(this.sheet.id, this.ref, { longName: v });
    }
    get units() {
        return this.info.units;
    }
    set units(v) {
        __lx.setColProps(this.sheet.id, this.ref, { units: v });
    }
    get comments() {
        return this.info.comments;
    }
    set comments(v) {
        __lx.setColProps(this.sheet.id, this.ref, { comments: v });
    }
    get role() {
        return this.info.role;
    }
    set role(v) {
        __lx.setColProps(this.sheet.id, this.ref, { role: v });
    }
    get values() {
        return __lx.getCol(this.sheet.id, this.ref);
    }
    set values(v) {
        __lx.setCol(this.sheet.id, this.ref, v);
    }
    get texts() {
        return __lx.getText(this.sheet.id, this.ref);
    }
    get formula() {
        return this.info.formula;
    }
    set formula(f) {
        __lx.setFormula(this.sheet.id, this.ref, f, {});
    }
    get length() {
        return this.values.length;
    }
    get numbers() {
        return this.values.filter((v) => Number.isFinite(v));
    }
    // The statistics fetch the values once each; loops, not Math.min(...), so that a long column
    // cannot overflow the call stack.
    get min() {
        let m = Infinity;
        for (const v of this.numbers) if (v < m) m = v;
        return m;
    }
    get max() {
        let m = -Infinity;
        for (const v of this.numbers) if (v > m) m = v;
        return m;
    }
    get sum() {
        let s = 0;
        for (const v of this.numbers) s += v;
        return s;
    }
    get mean() {
        const n = this.numbers;
        let s = 0;
        for (const v of n) s += v;
        return s / n.length;
    }
    // Sample standard deviation; NaN for fewer than two numbers (for none the formula alone
    // would give -0).
    get sd() {
        const n = this.numbers;
        if (n.length < 2) return NaN;
        let s = 0;
        for (const v of n) s += v;
        const mean = s / n.length;
        let squares = 0;
        for (const v of n) squares += (v - mean) * (v - mean);
        return Math.sqrt(squares / (n.length - 1));
    }
    mask(rows) {
        __lx.mask(this.sheet.id, this.ref, __list(rows), false);
        return this;
    }
    unmask(rows) {
        __lx.mask(this.sheet.id, this.ref, __list(rows), true);
        return this;
    }
    maskWhere(condition) {
        __lx.maskWhere(this.sheet.id, this.ref, condition, false);
        return this;
    }
    toString() {
        return this.sheet.name + "!" + this.name;
    }
}

class Sheet {
    constructor(id) {
        this.id = id;
    }
    get info() {
        return __lx.sheetInfo(this.id);
    }
    get name() {
        return this.info.name;
    }
    set name(v) {
        __lx.renameSheet(this.id, v);
    }
    get rows() {
        return this.info.rows;
    }
    get notes() {
        return this.info.notes;
    }
    get columns() {
        return this.info.columns.map((c) => new Column(this, c.short));
    }
    get yColumns() {
        return this.info.columns.filter((c) => c.role === "y").map((c) => new Column(this, c.short));
    }
    col(ref) {
        return new Column(this, __lx.colInfo(this.id, ref == null ? ref : __ref(ref)).short);
    }
    addCol(opts = {}) {
        return new Column(this, __lx.addCol(this.id, opts));
    }
    deleteCol(ref) {
        __lx.deleteCol(this.id, __id(__ref(ref)));
    }
    setValues(ref, formula, opts = {}) {
        return new Column(this, __lx.setFormula(this.id, ref == null ? null : __ref(ref), formula, opts));
    }
    __run(op, ref, o) {
        return __lx.analysis(op, this.id, __ref(ref), o || {});
    }
    smooth(ref, o) {
        return this.__run("smooth", ref, o);
    }
    normalize(ref, o) {
        return this.__run("normalize", ref, o);
    }
    derivative(ref, o) {
        return this.__run("derivative", ref, o);
    }
    integrate(ref, o) {
        return this.__run("integrate", ref, o);
    }
    baseline(ref, o) {
        return this.__run("baseline", ref, o);
    }
    findPeaks(ref, o) {
        return this.__run("findPeaks", ref, o);
    }
    fft(ref, o) {
        return this.__run("fft", ref, o);
    }
    fftFilter(ref, o) {
        return this.__run("fftFilter", ref, o);
    }
    interpolate(ref, o) {
        return this.__run("interpolate", ref, o);
    }
    multiPeak(ref, o) {
        return this.__run("multiPeakFit", ref, o);
    }
    fit(ref, model, o = {}) {
        return this.__run("fit", ref, Object.assign({}, o, { model: model }));
    }
    stats(kind, refs, o = {}) {
        return __lx.stats(kind, this.id, __refs(refs), o);
    }
    sort(ref, ascending = true) {
        __lx.sortSheet(this.id, __ref(ref), ascending);
        return this;
    }
    extract(condition) {
        return new Sheet(__lx.extract(this.id, condition));
    }
    toMatrix(x, y, z, o = {}) {
        return new Sheet(__lx.toMatrix(this.id, [__ref(x), __ref(y), __ref(z)], o));
    }
    plot(refs, kind = "line", o = {}) {
        return new Graph(__lx.plot(this.id, __refs(refs), kind, o));
    }
    moveTo(folder) {
        __lx.moveTo("sheet", this.id, folder ? __id(folder) : null);
        return this;
    }
    show() {
        __lx.select("sheet", this.id);
        return this;
    }
    remove() {
        __lx.deleteSheet(this.id);
    }
    toString() {
        return "Sheet " + this.name;
    }
}

class Graph {
    constructor(id) {
        this.id = id;
    }
    get info() {
        return __lx.graphInfo(this.id);
    }
    get name() {
        return this.info.name;
    }
    set(o) {
        __lx.graphSet(this.id, o);
        return this;
    }
    add(sheet, refs, kind = "line") {
        __lx.plot(__id(sheet), __refs(refs), kind, { add: this.id });
        return this;
    }
    applyTemplate(name) {
        __lx.applyTemplate(this.id, name);
        return this;
    }
    rescale() {
        __lx.rescale(this.id);
        return this;
    }
    saveAsTemplate(name) {
        __lx.saveTemplate(this.id, name);
        return this;
    }
    export(path, o = {}) {
        return __lx.exportGraph(this.id, path, o);
    }
    moveTo(folder) {
        __lx.moveTo("graph", this.id, folder ? __id(folder) : null);
        return this;
    }
    show() {
        __lx.select("graph", this.id);
        return this;
    }
    toString() {
        return "Graph " + this.name;
    }
}

class Folder {
    constructor(id) {
        this.id = id;
    }
    folder(name) {
        return new Folder(__lx.newFolder(name, this.id));
    }
    activate() {
        __lx.setActiveFolder(this.id);
        return this;
    }
    show() {
        __lx.select("folder", this.id);
        return this;
    }
}
