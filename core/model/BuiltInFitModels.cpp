// The fit models that come with the program: exponentials, sigmoids, peaks, power laws,
// adsorption isotherms, kinetic laws and electrochemical relations. Initial values are guesses
// computed from the data statistics; exp() arguments in them are capped at +-600 so a guess stays
// finite for data far from x = 0, and bounds keep widths, time and rate constants non-negative.
#include <optional>

#include "core/model/CustomFitFunction.hpp"

namespace lumetrax {
namespace {

// Assembles a fixed catalogue of curve formulas as text expressions; nothing is evaluated here.
// Each entry passes through model, which derives its id from its name, builtInModels gathers the
// entries into a vector, and library builds that vector once and hands the same one to every
// caller. The expressions in an entry draw on different names: the formula uses x, the parameters
// and constants, the starting values use only data statistics such as yfirst or fwhm and
// constants, and the derived quantities use only parameters and constants. Renaming a parameter
// therefore means changing the formula and the derived quantities along with it.
CustomFitFunction model(std::string name, std::string category, std::string formula,
                        std::vector<FitParameter> parameters, std::vector<DerivedQuantity> derived, std::string notes) {
    // Has to run before name is moved away in the next statement, or the id could be left with the
    // bare prefix. ExpDec1 becomes builtin.ExpDec1. Since the name is the only varying part,
    // renaming a model also changes its id, and two entries with the same name would share one.
    std::string id = "builtin." + name;
    // The parameters arrive by value, so they can be moved on instead of copied again. The closing
    // true is the same for each model built here and is not something a table entry can choose.
    return CustomFitFunction(std::move(id), std::move(name), std::move(category), std::move(formula),
                             std::move(parameters), std::move(derived), std::move(notes), true);
}

// A parameter is written as its name, its starting expression, a flag that holds it fixed, then a
// lower and an upper bound; trailing parts may be left out. In ButlerVolmer, T is fixed at 298.15,
// while aa starts at 0.5 and is kept between 0 and 1. A lower bound can only be given after the
// flag, which is why so many entries spell out false before 0.0. A derived quantity is a display
// name followed by its expression, and the name may hold any text, even a formula of its own.
std::vector<CustomFitFunction> builtInModels() {
    // Starting values within a model are tuned to each other. In ExpDec1, A1 repeats t1's xrange/3
    // so that the curve begins at the first point: with xfirst 10, xrange 30, yfirst 5 and ylast
    // 1, t1 is 10 and A1 is 4*e, about 10.87, giving 1 + 10.87/e = 5 at x = 10. Changing one guess
    // alone breaks this. ExpGrow1 does the same at the last point, Arrhenius repeats Ea's 50000
    // inside A, and the Gauss factors make a peak of FWHM 2 and height 3 start at w 1.699 and A
    // 6.387, which is height 3 again.
    return {
        model("ExpDec1", "Exponential", "y0 + A1*exp(-x/t1)",
              {{"y0", "ylast"},
               {"A1", "(yfirst-ylast)*exp(min(xfirst/(xrange/3), 600))"},
               {"t1", "xrange/3", false, 0.0}},
              {{"Half-life t½", "t1*ln(2)"}, {"Rate k = 1/t1", "1/t1"}},
              "Single exponential decay (fluorescence lifetime, first-order kinetics)."),
        model("ExpDec2", "Exponential", "y0 + A1*exp(-x/t1) + A2*exp(-x/t2)",
              {{"y0", "ylast"},
               {"A1", "(yfirst-ylast)/2*exp(min(xfirst/(xrange/10), 600))"},
               {"t1", "xrange/10", false, 0.0},
               {"A2", "(yfirst-ylast)/2*exp(min(xfirst/(xrange/2), 600))"},
               {"t2", "xrange/2", false, 0.0}},
              {{"Average lifetime τavg", "(A1*t1^2 + A2*t2^2)/(A1*t1 + A2*t2)"}},
              "Bi-exponential decay; τavg is the intensity-weighted average lifetime."),
        model("ExpDec3", "Exponential", "y0 + A1*exp(-x/t1) + A2*exp(-x/t2) + A3*exp(-x/t3)",
              {{"y0", "ylast"},
               {"A1", "(yfirst-ylast)/3*exp(min(xfirst/(xrange/20), 600))"},
               {"t1", "xrange/20", false, 0.0},
               {"A2", "(yfirst-ylast)/3*exp(min(xfirst/(xrange/5), 600))"},
               {"t2", "xrange/5", false, 0.0},
               {"A3", "(yfirst-ylast)/3*exp(min(xfirst/(xrange/1.5), 600))"},
               {"t3", "xrange/1.5", false, 0.0}},
              {{"Average lifetime τavg", "(A1*t1^2 + A2*t2^2 + A3*t3^2)/(A1*t1 + A2*t2 + A3*t3)"}}, ""),
        model("ExpGrow1", "Exponential", "y0 + A1*exp(x/t1)",
              {{"y0", "yfirst"},
               {"A1", "(ylast-yfirst)*exp(max(-xlast/(xrange/3), -600))"},
               {"t1", "xrange/3", false, 0.0}},
              {}, ""),
        model("ExpAssoc", "Exponential", "y0 + A1*(1 - exp(-x/t1))",
              {{"y0", "yfirst"}, {"A1", "ylast-yfirst"}, {"t1", "xrange/3", false, 0.0}}, {}, ""),
        model("Boltzmann", "Growth/Sigmoidal", "A2 + (A1-A2)/(1 + exp((x-x0)/dx))",
              {{"A1", "yfirst"}, {"A2", "ylast"}, {"x0", "xhalf"}, {"dx", "xrange/10"}}, {},
              "Sigmoid; x0 is the midpoint (e.g. LCST, melting temperature, half-wave potential)."),
        model("Logistic", "Growth/Sigmoidal", "A2 + (A1-A2)/(1 + (x/x0)^p)",
              {{"A1", "yfirst"}, {"A2", "ylast"}, {"x0", "xhalf", false, 0.0}, {"p", "2"}}, {},
              "Dose–response on a linear x axis; x0 is EC50 / IC50."),
        model("DoseResp", "Growth/Sigmoidal", "A1 + (A2-A1)/(1 + 10^((LOGx0-x)*p))",
              {{"A1", "yfirst"}, {"A2", "ylast"}, {"LOGx0", "xhalf"}, {"p", "1"}}, {{"EC50 = 10^LOGx0", "10^LOGx0"}},
              "Dose–response with x = log10(concentration)."),
        model("Hill", "Growth/Sigmoidal", "START + (END-START)*x^n/(k^n + x^n)",
              {{"START", "yfirst"}, {"END", "ylast"}, {"k", "xhalf", false, 0.0}, {"n", "1"}}, {},
              "Hill equation for cooperative binding; n is the Hill coefficient."),
        model("Gauss", "Peak Functions", "y0 + A/(w*sqrt(pi/2))*exp(-2*((x-xc)/w)^2)",
              {{"y0", "ymin"}, {"xc", "xpeak"}, {"w", "fwhm/1.17741", false, 0.0}, {"A", "(ymax-ymin)*fwhm*1.0645"}},
              {{"FWHM", "w*sqrt(ln(4))"}, {"Height", "A/(w*sqrt(pi/2))"}},
              "Area-based Gaussian; the FWHM is w·√(ln 4) ≈ 1.1774·w."),
        model("GaussAmp", "Peak Functions", "y0 + A*exp(-(x-xc)^2/(2*w^2))",
              {{"y0", "ymin"}, {"xc", "xpeak"}, {"w", "fwhm/2.35482", false, 0.0}, {"A", "ymax-ymin"}},
              {{"FWHM", "w*2*sqrt(2*ln(2))"}, {"Area", "A*w*sqrt(2*pi)"}}, ""),
        model("Lorentz", "Peak Functions", "y0 + 2*A/pi*w/(4*(x-xc)^2 + w^2)",
              {{"y0", "ymin"}, {"xc", "xpeak"}, {"w", "fwhm", false, 0.0}, {"A", "(ymax-ymin)*pi*fwhm/2"}},
              {{"Height", "2*A/(pi*w)"}}, "Area-based Lorentzian; w is the FWHM."),
        model("PsdVoigt1", "Peak Functions",
              "y0 + A*(mu*2/pi*w/(4*(x-xc)^2 + w^2) + (1-mu)*sqrt(4*ln(2))/(sqrt(pi)*w)*exp(-4*ln(2)/w^2*(x-xc)^2))",
              {{"y0", "ymin"},
               {"xc", "xpeak"},
               {"w", "fwhm", false, 0.0},
               {"A", "(ymax-ymin)*fwhm*1.3"},
               {"mu", "0.5", false, 0.0, 1.0}},
              {}, "Pseudo-Voigt (shared FWHM w); mu is the Lorentzian fraction."),
        model("LogNormal", "Peak Functions", "y0 + A/(sqrt(2*pi)*w*x)*exp(-(ln(x/xc))^2/(2*w^2))",
              {{"y0", "0"}, {"xc", "xpeak", false, 0.0}, {"w", "0.4", false, 0.0}, {"A", "(ymax-ymin)*xpeak*1.0"}}, {},
              "Log-normal peak (particle and pore size distributions)."),
        model("Allometric1", "Power", "a*x^b", {{"a", "ylast/abs(xlast)"}, {"b", "1"}}, {}, ""),
        model("Power", "Power", "y0 + A*x^p", {{"y0", "yfirst"}, {"A", "(ylast-yfirst)/abs(xlast)"}, {"p", "1"}}, {},
              ""),
        model("Proportional", "Power", "B*x", {{"B", "ymean/xmean"}}, {},
              "Straight line through the origin (calibration curves forced through zero)."),
        model("MichaelisMenten", "Rational", "Vmax*x/(Km + x)", {{"Vmax", "ymax"}, {"Km", "xhalf", false, 0.0}}, {},
              "Enzyme kinetics; Km is the substrate concentration at half of Vmax."),
        model("Langmuir", "Adsorption Isotherms", "qm*KL*x/(1 + KL*x)",
              {{"qm", "ymax*1.2", false, 0.0}, {"KL", "1/xhalf", false, 0.0}}, {{"RL at x = 1 (1/(1+KL))", "1/(1+KL)"}},
              "x = equilibrium concentration Ce, y = adsorbed amount qe."),
        model("Freundlich", "Adsorption Isotherms", "KF*x^(1/n)",
              {{"KF", "ylast/sqrt(abs(xlast))", false, 0.0}, {"n", "2", false, 0.0}}, {}, ""),
        model("Sips", "Adsorption Isotherms", "qm*(Ks*x)^n/(1 + (Ks*x)^n)",
              {{"qm", "ymax*1.2", false, 0.0}, {"Ks", "1/xhalf", false, 0.0}, {"n", "1", false, 0.0}}, {}, ""),
        model("Temkin", "Adsorption Isotherms", "B*ln(KT*x)",
              {{"B", "(ylast-yfirst)/ln(xlast/xfirst)"}, {"KT", "1/xfirst", false, 0.0}}, {}, ""),
        model("PseudoFirstOrder", "Kinetics", "qe*(1 - exp(-k1*x))", {{"qe", "ylast"}, {"k1", "3/xrange", false, 0.0}},
              {}, "Lagergren pseudo-first-order adsorption kinetics (x = time)."),
        model("PseudoSecondOrder", "Kinetics", "qe^2*k2*x/(1 + qe*k2*x)",
              {{"qe", "ylast*1.1"}, {"k2", "3/(xrange*abs(ylast))", false, 0.0}},
              {{"Initial rate h = k2·qe²", "k2*qe^2"}}, ""),
        model("Elovich", "Kinetics", "ln(1 + a*b*x)/b",
              {{"a", "10*ymax/xrange", false, 0.0}, {"b", "2/ymax", false, 0.0}}, {}, ""),
        model("IntraparticleDiffusion", "Kinetics", "kid*sqrt(x) + C",
              {{"kid", "(ylast-yfirst)/sqrt(abs(xlast))"}, {"C", "yfirst"}}, {}, "Weber–Morris model."),
        model("FirstOrder", "Kinetics", "C0*exp(-k*x)", {{"C0", "yfirst"}, {"k", "3/xrange", false, 0.0}},
              {{"Half-life t½", "ln(2)/k"}}, ""),
        model("SecondOrder", "Kinetics", "C0/(1 + C0*k*x)",
              {{"C0", "yfirst"}, {"k", "1/(abs(yfirst)*xhalf)", false, 0.0}}, {}, ""),
        model("Avrami", "Kinetics", "1 - exp(-(k*x)^n)", {{"k", "1/xhalf", false, 0.0}, {"n", "2", false, 0.0}}, {},
              "JMAK / Avrami crystallisation kinetics (y = converted fraction 0–1)."),
        model("Arrhenius", "Kinetics", "A*exp(-Ea/(R*x))",
              {{"A", "yfirst*exp(min(50000/(8.314462618*abs(xfirst)), 600))", false, 0.0}, {"Ea", "50000"}},
              {{"Ea (kJ/mol)", "Ea/1000"}}, "x = temperature in K, Ea in J/mol (R is the gas constant)."),
        model("Cottrell", "Electrochemistry", "k/sqrt(x) + b", {{"k", "yfirst*sqrt(abs(xfirst))"}, {"b", "0"}}, {},
              "Chronoamperometry: k = nFAC√D/√π."),
        model("ButlerVolmer", "Electrochemistry", "j0*(exp(aa*F*x/(R*T)) - exp(-ac*F*x/(R*T)))",
              {{"j0", "abs(ylast)/exp(min(19.5*abs(xlast), 600))", false, 0.0},
               {"aa", "0.5", false, 0.0, 1.0},
               {"ac", "0.5", false, 0.0, 1.0},
               {"T", "298.15", true}},
              {}, "x = overpotential in V; T is fixed at 298.15 K (edit if needed)."),
        model("Randles–Sevcik", "Electrochemistry", "k*sqrt(x)", {{"k", "ylast/sqrt(abs(xlast))"}}, {},
              "Peak current vs scan rate: ip = k·√v (diffusion-controlled)."),
        model("PowerLaw ip = a·v^b", "Electrochemistry", "a*x^b",
              {{"a", "ylast/abs(xlast)"}, {"b", "0.75", false, 0.0, 1.5}}, {},
              "b ≈ 0.5: diffusion-controlled; b ≈ 1: capacitive / surface-controlled."),

    };
}

}  // namespace

// Returns a reference to the one shared list, which stays valid until the program's static objects
// are destroyed. It is const, so a caller that wants to alter a model has to work on its own copy.
// The models come in the order of the table above.
const std::vector<CustomFitFunction>& CustomFitFunction::library() {
    // Built on the first call, not at program start, so the list is ready even when another static
    // initialiser asks for it. The language lets one thread build it while others wait, and if
    // building throws, the next call tries again. Building copies the entries out of the braced
    // list, a cost paid only once.
    static const std::vector<CustomFitFunction> models = builtInModels();
    return models;
}

}  // namespace lumetrax
