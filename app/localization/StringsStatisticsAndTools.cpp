// StringsStatisticsAndTools: the third interface string table: graph tools with masks and baseline anchors,
// statistics, global fit, model comparison, surface fit, FFT, filters and interpolation, sort and
// filter, gridding, bubble, violin, radar and 3D bar plots, custom ticks and stacked panels,
// two-way ANOVA and the script library.
//
// Each row: English text (the key), Simplified Chinese, Japanese. Every key is unique across
// the three tables; translations keep the placeholders of their key in the same order.
#include "app/localization/StringsStatisticsAndTools.hpp"

namespace lumetrax::StringsStatisticsAndTools {
namespace {

// clang-format off
constexpr L10nRow kStatisticsAndToolsRows[] = {
    // Graph tools, masks and baseline anchors
    {"Graph Tool", "图工具", "グラフツール"},
    {"Select (click) and edit (double-click)", "选择（单击）和编辑（双击）", "選択（クリック）と編集（ダブルクリック）"},
    {"Zoom: drag a rectangle; click to zoom in, ⌥-click to zoom out", "缩放：拖出矩形；单击放大，⌥ 单击缩小", "ズーム：矩形をドラッグ。クリックで拡大、⌥クリックで縮小"},
    {"Pan: drag to move the view", "平移：拖动移动视图", "パン：ドラッグで表示範囲を移動"},
    {"Data reader: shows the nearest data point", "读数：显示最近的数据点", "データリーダー：最も近いデータ点を表示"},
    {"Select an X range for analysis and fitting", "框选 X 范围，用于分析和拟合", "解析・フィット用の X 範囲を選択"},
    {"Mask points: click a point or drag a rectangle (again to unmask)", "屏蔽数据点：单击某点或拖出矩形（再做一次取消屏蔽）", "データ点のマスク：点をクリックまたは矩形をドラッグ（もう一度でマスク解除）"},
    {"Baseline anchors: click to add, ⌥-click to remove", "基线锚点：单击添加，⌥ 单击删除", "ベースラインのアンカー：クリックで追加、⌥クリックで削除"},
    {"Rescale to Show All", "重新缩放显示全部", "全体を表示（再スケール）"},
    {"Rescale to show all data (⌘R)", "重新缩放以显示全部数据 (⌘R)", "全データを表示するよう再スケール (⌘R)"},
    {"Analyze Range", "分析范围", "範囲を解析"},
    {"Drag across the graph to select an X range.", "在图上横向拖动以选择 X 范围。", "グラフ上を横にドラッグして X の範囲を選択してください。"},
    {"%d masked points", "%d 个屏蔽点", "マスクした点：%d 個"},
    {"Unmask All", "全部取消屏蔽", "すべてのマスクを解除"},
    {"%d anchor points", "%d 个锚点", "アンカー点：%d 個"},
    {"Baseline from Anchors…", "由锚点生成基线…", "アンカーからベースライン…"},
    {"Move the mouse over the graph; click to copy the values.", "在图上移动鼠标；单击可复制数值。", "グラフ上でマウスを動かしてください。クリックすると値をコピーします。"},
    {"Drag a rectangle to zoom; click to zoom in, ⌥-click to zoom out; pinch on the trackpad works with every tool.", "拖出矩形进行缩放；单击放大，⌥ 单击缩小；在触控板上捏合适用于所有工具。", "矩形をドラッグしてズーム。クリックで拡大、⌥クリックで縮小。トラックパッドのピンチはどのツールでも使えます。"},
    {"Anchor X values", "锚点 X 值", "アンカーの X 値"},
    {"Points averaged at each anchor", "每个锚点处取平均的点数", "各アンカーで平均する点数"},
    {"Pick anchors on the graph with the anchor tool (pin icon above the graph), or type X values. Three or more anchors are joined with a cubic spline.", "用锚点工具（图上方的图钉图标）在图上选取锚点，或输入 X 值。三个或更多锚点以三次样条连接。", "アンカーツール（グラフ上のピンのアイコン）でグラフ上のアンカーを選ぶか、X 値を入力してください。3 つ以上のアンカーは 3 次スプラインで結ばれます。"},
    {"User-defined anchor points", "用户定义的锚点", "ユーザー定義のアンカー点"},

    // Statistics: descriptive, t tests, one-way ANOVA, correlation, normality, residuals
    {"Statistics", "统计", "統計"},
    {"Descriptive Statistics", "描述统计", "記述統計"},
    {"t-Test", "t 检验", "t 検定"},
    {"One-Way ANOVA", "单因素方差分析", "一元配置分散分析"},
    {"Correlation", "相关性", "相関"},
    {"Normality Test (Shapiro–Wilk)", "正态性检验（Shapiro–Wilk）", "正規性検定（Shapiro–Wilk）"},
    {"Test", "检验", "検定"},
    {"One-sample", "单样本", "1 標本"},
    {"Two-sample (independent)", "双样本（独立）", "2 標本（独立）"},
    {"Paired", "配对", "対応あり"},
    {"Test mean μ₀", "检验均值 μ₀", "検定する平均 μ₀"},
    {"Assume equal variances (otherwise Welch's test)", "假设方差相等（否则使用 Welch 检验）", "等分散を仮定（しない場合は Welch の検定）"},
    {"Choose 1 column", "请选择 1 列", "1 列を選択してください"},
    {"Choose 2 columns", "请选择 2 列", "2 列を選択してください"},
    {"Statistic", "统计量", "統計量"},
    {"Mean", "均值", "平均"},
    {"Mean difference", "均值差", "平均の差"},
    {"Mean − μ₀", "均值 − μ₀", "平均 − μ₀"},
    {"Decision at α = 0.05", "α = 0.05 下的结论", "α = 0.05 での判定"},
    {"Mean differs from μ₀", "均值与 μ₀ 不同", "平均は μ₀ と異なる"},
    {"Means differ significantly", "均值差异显著", "平均に有意差あり"},
    {"No significant difference", "无显著差异", "有意差なし"},
    {"Equal-variance F test", "方差齐性 F 检验", "等分散性の F 検定"},
    {"One-sample t-test", "单样本 t 检验", "1 標本 t 検定"},
    {"Paired t-test", "配对 t 检验", "対応のある t 検定"},
    {"Two-sample t-test (equal variances)", "双样本 t 检验（方差相等）", "2 標本 t 検定（等分散）"},
    {"Two-sample t-test (Welch, unequal variances)", "双样本 t 检验（Welch，方差不等）", "2 標本 t 検定（Welch、不等分散）"},
    {"Source", "来源", "要因"},
    {"Sum of squares", "平方和", "平方和"},
    {"Mean square", "均方", "平均平方"},
    {"Between groups", "组间", "群間"},
    {"Within groups", "组内", "群内"},
    {"Total", "总计", "合計"},
    {"At α = 0.05 the group means are significantly different.", "在 α = 0.05 水平下，各组均值差异显著。", "α = 0.05 で群平均に有意差があります。"},
    {"At α = 0.05 the group means are not significantly different.", "在 α = 0.05 水平下，各组均值差异不显著。", "α = 0.05 で群平均に有意差はありません。"},
    {"Group means", "各组均值", "群平均"},
    {"Group", "组", "群"},
    {"Groups", "组", "群"},
    {"Pairwise comparisons (pooled SD; Bonferroni and Holm corrected)", "两两比较（合并 SD；Bonferroni 和 Holm 校正）", "対比較（プールした SD、Bonferroni と Holm で補正）"},
    {"Significant", "显著", "有意"},
    {"Yes", "是", "はい"},
    {"No", "否", "いいえ"},
    {"Two-tailed p values", "双侧 p 值", "両側 p 値"},
    {"Normal (p ≥ 0.05)", "正态（p ≥ 0.05）", "正規（p ≥ 0.05）"},
    {"Not normal (p < 0.05)", "非正态（p < 0.05）", "非正規（p < 0.05）"},
    {"Needs 3–5000 values", "需要 3–5000 个值", "3–5000 個の値が必要"},
    {"The results were also written to a new worksheet.", "结果也已写入新的工作表。", "結果は新しいワークシートにも書き込まれました。"},
    {"N, mean, SD, SE, 95% confidence interval, quartiles, skewness and kurtosis for each column. Masked points are excluded.", "每列的 N、均值、SD、SE、95% 置信区间、四分位数、偏度和峰度。屏蔽的点不计入。", "各列の N、平均、SD、SE、95% 信頼区間、四分位数、歪度、尖度。マスクした点は除外されます。"},
    {"Each column is one group. Pairwise comparisons use the pooled SD with Bonferroni and Holm corrections.", "每列为一组。两两比较使用合并 SD，并进行 Bonferroni 和 Holm 校正。", "各列が 1 つの群です。対比較にはプールした SD を使い、Bonferroni と Holm で補正します。"},
    {"Correlation matrix of the checked columns; rows with an empty cell in either column are skipped. Spearman uses ranks (robust to outliers and non-linear monotonic trends).", "勾选列的相关矩阵；任一列中有空单元格的行会被跳过。Spearman 使用秩（对离群值和非线性单调趋势稳健）。", "チェックした列の相関行列。どちらかの列に空のセルがある行は除かれます。Spearman は順位を使います（外れ値や非線形の単調な傾向に頑健）。"},
    {"Shapiro–Wilk test (Royston algorithm). p < 0.05 means the data are unlikely to be normally distributed.", "Shapiro–Wilk 检验（Royston 算法）。p < 0.05 表示数据不太可能服从正态分布。", "Shapiro–Wilk 検定（Royston のアルゴリズム）。p < 0.05 はデータが正規分布に従う可能性が低いことを意味します。"},
    {"All tests are two-tailed. Paired compares the two columns row by row; Welch's test does not assume equal variances.", "所有检验均为双尾检验。配对检验逐行比较两列；Welch 检验不假设方差相等。", "すべての検定は両側検定です。対応ありでは 2 つの列を行ごとに比較します。Welch の検定は等分散を仮定しません。"},
    {"Residual", "残差", "残差"},
    {"Residual plot", "残差图", "残差プロット"},

    // Global fit
    {"Global Fit", "全局拟合", "グローバルフィット"},
    {"Global Fit…", "全局拟合…", "グローバルフィット…"},
    {"Datasets (2 or more)", "数据集（2 个或更多）", "データセット（2 つ以上）"},
    {"Function", "函数", "関数"},
    {"Shared", "共享", "共有"},
    {"Shared parameters have one value for all datasets (e.g. the same lifetime or rate constant); the others are fitted separately for each dataset.", "共享参数对所有数据集取同一个值（例如相同的寿命或速率常数）；其他参数对每个数据集分别拟合。", "共有パラメータはすべてのデータセットで同じ値をとります（例：同じ寿命や速度定数）。その他のパラメータはデータセットごとに別々にフィットされます。"},

    // Model comparison
    {"Compare Models", "模型比较", "モデル比較"},
    {"Compare Models…", "模型比较…", "モデル比較…"},
    {"Model A", "模型 A", "モデル A"},
    {"Model B", "模型 B", "モデル B"},
    {"Compare", "比较", "比較"},
    {"Both models are fitted to the same data. AIC / BIC: lower is better; the Akaike weight is the probability that a model is the better one. The F test applies when one model is a special case of the other (nested), e.g. ExpDec1 vs ExpDec2.", "两个模型拟合同一组数据。AIC / BIC：越低越好；Akaike 权重是某个模型为更优模型的概率。当一个模型是另一个模型的特例（嵌套）时适用 F 检验，例如 ExpDec1 与 ExpDec2。", "両方のモデルを同じデータにフィットします。AIC / BIC：低いほど良いモデルです。Akaike 重みはそのモデルがより良いモデルである確率です。F 検定は一方のモデルが他方の特殊な場合（入れ子）のときに使えます（例：ExpDec1 と ExpDec2）。"},

    // Surface fit
    {"Surface Fit", "曲面拟合", "曲面フィット"},
    {"Surface Fit (z = f(x, y))…", "曲面拟合 (z = f(x, y))…", "曲面フィット (z = f(x, y))…"},
    {"Initial values can use xmin, xmax, ymin, ymax, zmin, zmax, xmean, ymean, zmean, xrange, yrange, zrange, xpeak, ypeak (x and y at the largest z).", "初始值可以使用 xmin、xmax、ymin、ymax、zmin、zmax、xmean、ymean、zmean、xrange、yrange、zrange、xpeak、ypeak（z 最大处的 x 和 y）。", "初期値には xmin、xmax、ymin、ymax、zmin、zmax、xmean、ymean、zmean、xrange、yrange、zrange、xpeak、ypeak（z が最大となる x と y）を使えます。"},
    {"The fitted Z and residual columns are added to the worksheet; a 3D graph shows the data points and the fitted surface.", "拟合的 Z 列和残差列会添加到工作表；三维图显示数据点和拟合曲面。", "フィットした Z 列と残差列がワークシートに追加され、3D グラフにデータ点とフィットした曲面が表示されます。"},
    {"Response-surface model (design of experiments).", "响应面模型（实验设计）。", "応答曲面モデル（実験計画法）。"},

    // FFT, filters and interpolation
    {"FFT (Frequency Spectrum)", "FFT（频谱）", "FFT（周波数スペクトル）"},
    {"FFT Filter", "FFT 滤波", "FFT フィルタ"},
    {"Interpolate / Resample", "插值 / 重采样", "補間 / リサンプリング"},
    {"Amplitude", "振幅", "振幅"},
    {"Power spectral density", "功率谱密度", "パワースペクトル密度"},
    {"Phase (°)", "相位 (°)", "位相 (°)"},
    {"Window", "窗函数", "窓関数"},
    {"Rectangular (none)", "矩形（无）", "矩形（なし）"},
    {"Hanning", "Hanning", "Hanning"},
    {"Hamming", "Hamming", "Hamming"},
    {"Blackman", "Blackman", "Blackman"},
    {"Filter", "滤波器", "フィルタ"},
    {"Low-pass", "低通", "ローパス"},
    {"High-pass", "高通", "ハイパス"},
    {"Band-pass", "带通", "バンドパス"},
    {"Band-stop", "带阻", "バンドストップ"},
    {"Cutoff frequency", "截止频率", "カットオフ周波数"},
    {"Lower cutoff", "下截止频率", "下側カットオフ"},
    {"Upper cutoff", "上截止频率", "上側カットオフ"},
    {"Nyquist frequency of this data: %@ (1 / X unit). Run FFT first to see which frequencies are noise.", "此数据的 Nyquist 频率：%@ (1 / X 单位)。请先运行 FFT，查看哪些频率是噪声。", "このデータの Nyquist 周波数：%@ (1 / X の単位)。どの周波数がノイズかを見るには、先に FFT を実行してください。"},
    {"The frequency unit is 1 / (X unit). Unevenly spaced data are first interpolated to even spacing; the data are zero-padded to a power of 2.", "频率单位为 1 / (X 单位)。不等间距的数据先插值为等间距；数据会补零到 2 的幂。", "周波数の単位は 1 / (X の単位) です。不等間隔のデータはまず等間隔に補間され、データは 2 のべき乗までゼロ埋めされます。"},
    {"Cubic spline", "三次样条", "3 次スプライン"},
    {"PCHIP (shape-preserving)", "PCHIP（保形）", "PCHIP（形状保存）"},
    {"Fixed X step instead of number of points", "使用固定 X 步长代替点数", "点数の代わりに X の刻みを固定"},
    {"X step", "X 步长", "X の刻み"},
    {"Number of points", "点数", "点数"},
    {"Resamples the curve onto an even X grid (e.g. to subtract or average spectra measured at different X values).", "将曲线重采样到等间距的 X 网格上（例如用于相减或平均在不同 X 值处测得的光谱）。", "曲線を等間隔の X グリッドにリサンプリングします（例：異なる X 値で測定したスペクトルの差や平均をとるため）。"},
    {"Frequency", "频率", "周波数"},
    {"(filtered)", "（滤波后）", "（フィルタ後）"},
    {"(interpolated)", "（插值）", "（補間）"},

    // Sort and filter
    {"Sort and Filter", "排序与筛选", "並べ替えと抽出"},
    {"Sort and Filter…", "排序与筛选…", "並べ替えと抽出…"},
    {"Sort the whole worksheet", "对整个工作表排序", "ワークシート全体を並べ替え"},
    {"By column", "依据列", "基準の列"},
    {"Ascending", "升序", "昇順"},
    {"Descending", "降序", "降順"},
    {"Rows by condition", "按条件选择行", "条件で行を選択"},
    {"Condition", "条件", "条件"},
    {"Extract to New Worksheet", "提取到新工作表", "新しいワークシートに抽出"},
    {"Mask in Column", "在列中屏蔽", "列でマスク"},
    {"Unmask in Column", "在列中取消屏蔽", "列でマスクを解除"},
    {"Use col(A) or col(\"Long Name\"), comparisons < > <= >= == != and && (and) || (or); i is the row number. Masking applies to the column chosen above.", "使用 col(A) 或 col(\"Long Name\")、比较运算 < > <= >= == != 以及 &&（与）||（或）；i 是行号。屏蔽作用于上面选择的列。", "col(A) または col(\"Long Name\")、比較 < > <= >= == !=、&&（かつ）、||（または）を使います。i は行番号です。マスクは上で選んだ列に適用されます。"},

    // Gridding
    {"XYZ to Matrix (Gridding)", "XYZ 转矩阵（网格化）", "XYZ から行列へ（グリッド化）"},
    {"XYZ to Matrix (Gridding)…", "XYZ 转矩阵（网格化）…", "XYZ から行列へ（グリッド化）…"},
    {"Regular grid (data already on a grid)", "规则网格（数据已在网格上）", "規則格子（データがすでに格子上）"},
    {"Average in each cell", "每个单元格内取平均", "各セル内で平均"},
    {"Inverse-distance weighting", "反距离加权", "逆距離加重"},
    {"Grid points in X", "X 方向网格点数", "X 方向の格子点数"},
    {"Grid points in Y", "Y 方向网格点数", "Y 方向の格子点数"},
    {"Then plot", "然后绘图", "続けて作図"},
    {"Converts scattered (x, y, z) points, e.g. composition maps or response-surface experiments, into a matrix worksheet: one X column and one column per Y value.", "将散乱的 (x, y, z) 点（例如成分分布图或响应面实验）转换为矩阵工作表：一个 X 列，每个 Y 值一列。", "散在する (x, y, z) 点（例：組成マップや応答曲面実験）を行列のワークシートに変換します：X 列 1 つと、Y 値ごとに 1 列。"},

    // Bubble, violin, radar and 3D bar plots
    {"Bubble", "气泡图", "バブルチャート"},
    {"Violin Plot", "小提琴图", "バイオリンプロット"},
    {"Radar (Spider)", "雷达图（蛛网图）", "レーダーチャート"},
    {"3D Bars", "三维柱状图", "3D 棒グラフ"},
    {"A bubble chart needs pairs of checked columns: Y, then bubble size.", "气泡图需要成对勾选的列：先 Y，后气泡大小。", "バブルチャートにはチェックした列の組が必要です：Y、次にバブルの大きさ。"},
    {"Bubble chart: check columns in pairs — Y, then bubble size (area proportional to the value).", "气泡图：成对勾选列，先 Y，后气泡大小（面积与数值成正比）。", "バブルチャート：列を組でチェックします。Y、次にバブルの大きさ（面積が値に比例）。"},
    {"Violin plot: one violin per checked column (kernel density, quartiles and median).", "小提琴图：每个勾选的列一个小提琴（核密度、四分位数和中位数）。", "バイオリンプロット：チェックした列ごとに 1 つのバイオリン（カーネル密度、四分位数、中央値）。"},
    {"Radar chart: each checked column is one polygon; each row is one axis, named by a text X column.", "雷达图：每个勾选的列是一个多边形；每一行是一根轴，由文本 X 列命名。", "レーダーチャート：チェックした各列が 1 つの多角形、各行が 1 本の軸で、軸の名前はテキストの X 列から取られます。"},
    {"3D bars: X column + several Y columns (a matrix), like the heatmap; each Y column is one row of bars.", "三维柱状图：X 列 + 多个 Y 列（矩阵），与热图相同；每个 Y 列是一排柱。", "3D 棒グラフ：ヒートマップと同じく X 列 + 複数の Y 列（行列）。各 Y 列が棒の 1 列になります。"},

    // Custom tick labels and stacked panels
    {"Custom tick labels", "自定义刻度标签", "カスタム目盛ラベル"},
    {"Value:label pairs separated by “;”, or just values (“0, 0.5, 1”). Labels can use rich text.", "以“;”分隔的 值:标签 对，或只写数值（“0, 0.5, 1”）。标签可以使用富文本。", "「;」で区切った 値:ラベル の組、または値のみ（「0, 0.5, 1」）。ラベルにはリッチテキストを使えます。"},
    {"Hide tick labels and title", "隐藏刻度标签和标题", "目盛ラベルとタイトルを隠す"},
    {"Link X axes (stacked panels)", "链接 X 轴（堆叠图）", "X 軸をリンク（スタックパネル）"},
    {"Stacked Panels (shared X axis)", "堆叠图（共用 X 轴）", "スタックパネル（X 軸共有）"},
    {"Stacked Panels (shared X axis)…", "堆叠图（共用 X 轴）…", "スタックパネル（X 軸共有）…"},
    {"One panel per column, from top to bottom", "每列一个面板，从上到下", "列ごとに 1 パネル、上から下へ"},
    {"The panels share one X range (linked axes): only the bottom panel shows X tick labels, the panels touch without a gap, and each panel keeps its own Y axis.", "各面板共用一个 X 范围（链接坐标轴）：只有最下方的面板显示 X 刻度标签，面板之间没有间隙，每个面板保留自己的 Y 轴。", "パネルは 1 つの X 範囲を共有します（リンクされた軸）。X 目盛ラベルは一番下のパネルだけに表示され、パネル間に隙間はなく、各パネルは独自の Y 軸を保ちます。"},

    // Two-way ANOVA and means comparison
    {"Two-Way ANOVA", "双因素方差分析", "二元配置分散分析"},
    {"Factor A", "因素 A", "因子 A"},
    {"Factor B", "因素 B", "因子 B"},
    {"Response", "响应", "応答"},
    {"Include the A × B interaction", "包含 A × B 交互作用", "A × B の交互作用を含める"},
    {"Error", "误差", "誤差"},
    {"Total (corrected)", "总计（校正）", "合計（修正）"},
    {"Sum of squares (Type III)", "平方和（III 型）", "平方和（タイプ III）"},
    {"Cell means", "单元均值", "セル平均"},
    {"Tukey HSD", "Tukey HSD", "Tukey HSD"},
    {"Means comparison (Tukey HSD; Bonferroni and Holm also shown)", "均值比较（Tukey HSD；同时给出 Bonferroni 和 Holm）", "平均値の比較（Tukey HSD、Bonferroni と Holm も表示）"},
    {"Significance is judged by the Tukey HSD p value (Tukey–Kramer for unequal group sizes).", "显著性依据 Tukey HSD 的 p 值判断（各组样本量不等时为 Tukey–Kramer）。", "有意性は Tukey HSD の p 値で判定します（群のサイズが異なる場合は Tukey–Kramer）。"},
    {"Levene test for equal variances (Brown–Forsythe): F = %@, p = %@", "方差齐性 Levene 检验（Brown–Forsythe）：F = %@，p = %@", "等分散性の Levene 検定（Brown–Forsythe）：F = %@、p = %@"},
    {"(variances differ; consider Welch's test)", "（方差不齐；请考虑 Welch 检验）", "（分散が異なります。Welch の検定を検討してください）"},
    {"The interaction is significant: the effect of one factor depends on the level of the other, so interpret the main effects with care.", "交互作用显著：一个因素的效应取决于另一个因素的水平，因此请谨慎解释主效应。", "交互作用が有意です：一方の因子の効果が他方の因子の水準によって変わるため、主効果の解釈には注意してください。"},
    {"Each column is one group. Means comparison: Tukey HSD (Tukey–Kramer for unequal sizes), with Bonferroni and Holm for reference; Levene's test checks equal variances.", "每列为一组。均值比较：Tukey HSD（样本量不等时用 Tukey–Kramer），并给出 Bonferroni 和 Holm 作参考；Levene 检验用于检查方差齐性。", "各列が 1 つの群です。平均値の比較：Tukey HSD（サイズが異なる場合は Tukey–Kramer）、参考として Bonferroni と Holm も表示。Levene の検定で等分散性を確認します。"},
    {"Long (indexed) data: one column for each factor (text or numbers, e.g. catalyst and temperature) and one response column; each row is one measurement. Type III sums of squares, so unequal group sizes are fine; Tukey HSD for each factor.", "长格式（索引）数据：每个因素一列（文本或数字，例如催化剂和温度），再加一个响应列；每行是一次测量。使用 III 型平方和，因此各组样本量可以不等；对每个因素进行 Tukey HSD。", "縦長（インデックス付き）データ：因子ごとに 1 列（テキストまたは数値、例：触媒と温度）と応答の 1 列。各行が 1 回の測定です。タイプ III 平方和を使うので群のサイズが異なってもかまいません。各因子について Tukey HSD を行います。"},

    // Gridding methods
    {"Delaunay triangulation (linear)", "Delaunay 三角剖分（线性）", "Delaunay 三角形分割（線形）"},
    {"Inverse-distance weighting fills every cell but creates small “bull's-eyes” around data points.", "反距离加权会填满每个单元格，但会在数据点周围形成小的“牛眼”。", "逆距離加重はすべてのセルを埋めますが、データ点の周りに小さな「ブルズアイ」ができます。"},
    {"Triangulation interpolates linearly inside the triangles between neighbouring points; cells outside the convex hull of the data stay empty.", "三角剖分在相邻点构成的三角形内做线性插值；数据凸包之外的单元格保持为空。", "三角形分割は隣り合う点がつくる三角形の内部を線形補間します。データの凸包の外側のセルは空のままです。"},

    // Script library
    {"Scripts", "脚本", "スクリプト"},
    {"Open Scripts Folder", "打开脚本文件夹", "スクリプトフォルダを開く"},
    {"Save scripts from the Script Window to list them here", "在脚本窗口里保存脚本后会列在这里", "スクリプトウィンドウで保存したスクリプトがここに表示されます"},
};
// clang-format on

}  // namespace

// Rows are found by their exact English text, so the wording here must match the key a caller
// passes, down to the ellipsis and dashes: "Global Fit" and "Global Fit…" are two rows because one
// never answers for the other. If a key is reworded here alone, the caller's old text finds no row
// and shows in English under Chinese and Japanese as well. Values are filled in from left to
// right, so with F and p passed in that order, a translation of "F = %@, p = %@" that put p first
// would print the F value as p.
std::span<const L10nRow> rows() {
    // The array converts to a span that takes its length from the array bound, so a new row needs
    // no count to be updated. Nothing is copied: the span points at the constexpr array, which has
    // static storage, as do the string literals its rows point to, so the view and the pointers
    // read from it stay valid after this function returns and for the whole run. The array sits in
    // the unnamed namespace, which leaves this function as the way to reach it from other sources.
    return kStatisticsAndToolsRows;
}

}  // namespace lumetrax::StringsStatisticsAndTools
