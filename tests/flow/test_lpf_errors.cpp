// Every input error of the layer-property flow package, each triggered once:
// the message reaches the global or listing file and the run stops. The
// errors the package reports in the system's own words leave the screen
// blank; the others (failed reads, an unusable budget unit, zero
// anisotropies) show their message on the screen too.
#include <functional>
#include <string>
#include <vector>

#include "flow/test_lpf_model.hpp"
#include "platform/stop.hpp"

using namespace vld;
using lpftest::Model;

namespace {

// One row of the error table. The test builds a fresh model from the grid sizes and beds, applies
// setup, feeds it the input and expects the run to stop.
struct ErrorCase {
    const char* name;
    // Columns, rows and layers, in the order the Model constructor takes them.
    int nc, nr, nl;
    // Layers with a confining bed beneath them; {1} puts a bed between layers 1 and 2.
    std::vector<int> beds;
    std::string input;                  // the LPF file
    std::function<void(Model&)> setup;  // grid, heads and IBOUND before the input is read
    // Searched for in the listing as an exact substring, so its padding and line breaks count.
    std::string message;                // a line of the expected message
    // When false, the test demands that the text carried by the stop is blank, so a row with the
    // wrong value fails either way.
    bool on_screen = false;             // the stop shows the message on the screen
};

void nothing(Model&) {}

// A two-layer file head: item 1, then LAYTYP, LAYAVG, CHANI, LAYVKA, LAYWET.
std::string two_layers(const char* laytyp, const char* layavg, const char* chani, const char* layvka,
                       const char* laywet, int npar = 0) {
    // Each flag argument becomes one line holding a value per layer, so "0 3" gives layer 1 the
    // value 0 and layer 2 the value 3. The third number of the first line is the parameter count:
    // with npar above 0, the caller must append that many parameter definitions before any array
    // input. A nonzero LAYWET would likewise call for a wetting line after the head.
    return "0 -999 " + std::to_string(npar) + "\n" + laytyp + "\n" + layavg + "\n" + chani + "\n" + layvka + "\n" +
           laywet + "\n";
}

const std::string kArrays2 = "CONSTANT 1\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n";

// Rows whose error lies in the layer flags or parameter definitions give no array input, because
// the run must stop before asking for it. If such a check moved behind the array reads, the row
// would no longer meet its own message first. The expected texts copy the fixed-width output, for
// example a parameter name padded to ten characters.
std::vector<ErrorCase> cases() {
    // clang-format off
    return {
        {"wettable confined layer", 1, 1, 2, {}, two_layers("0 0", "0 0", "1 1", "0 0", "0 1"), nothing,
         " LAYWET is not 0 and LAYTYP is 0 for layer:           2\n  LAYWET must be 0 if LAYTYP is 0\n"},
        {"averaging code 3", 1, 1, 2, {}, two_layers("0 0", "0 3", "1 1", "0 0", "0 0"), nothing,
         "        3 IS AN INVALID LAYAVG VALUE -- MUST BE 0, 1, or 2\n"},
        {"layer flags end early", 1, 1, 2, {}, "0 -999 0\n0 0\n0\n", nothing,
         "ERROR READING LAYAVG OF THE LPF FILE FROM UNIT 11", true},
        {"budget unit that is no binary file", 1, 1, 1, {}, "50 -999 0\n0\n0\n1\n0\n0\n", nothing,
         "CELL-BY-CELL BUDGET UNIT 50 GIVEN IN THE FILE ON UNIT 11", true},
        {"HANI parameter with a constant CHANI", 1, 1, 2, {},
         two_layers("0 0", "0 0", "0 1", "0 0", "0 0", 1) + "A HANI 1.0 1\n1 NONE ALL\n", nothing,
         " ERROR: WHEN A HANI PARAMETER IS USED, CHANI FOR ALL LAYERS\n MUST BE LESS THAN OR EQUAL TO 0.0 -- STOP "
         "EXECUTION (GWF1LPF1RPGD)\n"},
        {"parameter type of another package", 1, 1, 2, {},
         two_layers("0 0", "0 0", "1 1", "0 0", "0 0", 1) + "A RCH 1.0 1\n1 NONE ALL\n", nothing,
         "  Invalid parameter type for LPF Package\n"},
        {"VK parameter on an anisotropy layer", 1, 1, 2, {},
         two_layers("0 0", "0 0", "1 1", "0 1", "0 0", 1) + "KZ VK 1.0 1\n2 NONE ALL\n", nothing,
         " LAYVKA entered for layer   2 is:   1; however, layer   2 is\n listed in a cluster for parameter \"KZ        \" of "
         "type VK and\n parameters of type VK can apply only to layers for which\n LAYVKA is specified as zero -- STOP "
         "EXECUTION (SGWF1LPF1CK)\n"},
        {"VANI parameter on a vertical-conductivity layer", 1, 1, 2, {},
         two_layers("0 0", "0 0", "1 1", "0 1", "0 0", 1) + "AN VANI 1.0 2\n2 NONE ALL\n1 NONE ALL\n", nothing,
         " parameters of type VANI can apply only to layers for which\n LAYVKA is not specified as zero -- STOP "
         "EXECUTION (SGWF1LPF1CK)\n"},
        {"wetting line missing", 1, 1, 1, {}, "0 -999 0\n1\n0\n1\n0\n1\n", nothing,
         "ERROR READING WETFACTOR, WETINTERVAL AND IHDWET OF THE LPF FILE FROM UNIT 11", true},
        {"print flag missing", 1, 1, 1, {}, "0 -999 1\n0\n0\n1\n0\n0\nK HK 1.0 1\n1 NONE ALL\n", nothing,
         "ERROR READING THE PRINT FLAG OF HYD. COND. ALONG ROWS FOR LAYER 1 FROM UNIT 11", true},
        {"parameters do not cover an active cell", 2, 1, 1, {},
         "0 -999 1\n0\n0\n1\n0\n0\nK HK 1.0 1\n1 NONE Z 1\n0\nCONSTANT 1\n",
         [](Model& m) {
             // The zone has to exist before the input is read, since the parameter cluster refers
             // to Z. Only the first cell gets zone value 1, so parameter K covers column 1 and the
             // expected message names column 2.
             m.sim.ZONECOUNT = 1;
             m.sim.ZONENAME[1] = "Z";
             m.sim.ZONEARR()[0] = 1;
         },
         "ROW:     1, COLUMN:     2 IN LAYER   1 NOT DEFINED FOR PARAMETER TYPE HK  \n\n PARAMETER DEFINITIONS "
         "INCOMPLETE -- STOP EXECUTION (UPARARRCK)\n"},
        {"top below bottom", 2, 1, 1, {}, "0 -999 0\n0\n0\n1\n0\n0\nCONSTANT 1\nCONSTANT 1\n",
         [](Model& m) { m.bot(2, 1, 1) = 0.5f; },
         "\n Negative cell thickness at (layer,row,col)   1,    1,    2\n Top elevation, bottom elevation:  "
         "0.00000E+00  0.50000    \n"},
        {"constant-head cell goes dry", 2, 1, 1, {}, "0 -999 0\n1\n0\n1\n0\n0\nCONSTANT 1\nCONSTANT 1\n",
         [](Model& m) {
             // A negative IBOUND makes this a constant-head cell. The layer is convertible, so its
             // saturated thickness follows the head: with the bottom at -1, a head of -2 gives -2
             // - (-1) = -1, and the cell dries.
             m.IBOUND(1, 1, 1) = -1;
             m.head(1, 1, 1) = -2.0;
         },
         " CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED\n"},
        {"confining bed with its bottom above its top", 1, 1, 2, {1},
         two_layers("0 0", "0 0", "1 1", "0 0", "0 0") + "CONSTANT 1\nCONSTANT 1\nCONSTANT 1\n" + kArrays2,
         [](Model& m) { m.bot_slice(1, 1, 2) = -0.5f; },
         "\n Negative confining bed thickness below cell (Layer,row,col)   1,    1,    1\n Top elevation, bottom "
         "elevation:  -1.0000     -0.50000    \n"},
        {"zero vertical anisotropy", 1, 1, 2, {}, two_layers("0 0", "0 0", "1 1", "1 0", "0 0") +
                                                       "CONSTANT 1\nCONSTANT 0\n" + "CONSTANT 1\nCONSTANT 1\n",
         nothing,
         " VKA IS 0 AT (LAYER,ROW,COL) 1,1,1 OF A LAYER WHOSE VKA IS THE RATIO OF HORIZONTAL TO VERTICAL HYDRAULIC "
         "CONDUCTIVITY; THE RATIO MUST NOT BE 0 -- STOP EXECUTION (SGWF1LPF1VCOND)\n",
         true},
        {"zero horizontal anisotropy on both sides of a face", 1, 2, 1, {},
         "0 -999 0\n0\n0\n-1\n0\n0\nCONSTANT 1\nCONSTANT 0\nCONSTANT 1\n", nothing,
         " HORIZONTAL ANISOTROPY (HANI) IS 0 IN BOTH CELLS (LAYER,ROW,COL) 1,1,1 AND 1,2,1: THE CONDUCTANCE BETWEEN "
         "THEM IS UNDEFINED -- STOP EXECUTION (SGWF1LPF1N)\n",
         true},
        // clang-format on
    };
}

}  // namespace

TEST(LpfErrors, EveryInputErrorStopsWithItsMessage) {
    // The loop's reference keeps the returned vector alive until the last row is done, so c stays
    // valid throughout.
    for (const ErrorCase& c : cases()) {
        SCOPED_TRACE(c.name);
        Model m(c.nc, c.nr, c.nl, c.beds);
        // Unit 50 is opened as a formatted file so that the budget row finds it connected but of
        // the wrong kind. The other rows give budget unit 0.
        m.run.io.open(50, m.box.path("cbc.txt"), FileStatus::Replace, FileForm::Formatted);
        // A head of 0.5 is above the top of layer 1 at 0, so convertible cells there start fully
        // saturated. This comes before setup, which may then lower single heads.
        m.all_heads(0.5);
        c.setup(m);
        bool stopped = false;
        // The three stages run in sequence because the errors arise at different points: while
        // reading, while parameter values are put into the arrays, or while the equations are
        // formulated. Whichever stage throws, the later ones are skipped.
        try {
            m.read_input(c.input);
            m.substitute();
            m.sim.ITERNUM = 1;
            GWF1LPF1FM(m.sim);
        } catch (const StopRun& s) {
            stopped = true;
            if (c.on_screen) {
                // The listing text may begin with carriage-control blanks and newlines and end
                // with a newline. These are cut from both ends so that only the wording has to
                // appear on the screen; the listing check below still uses the full text.
                std::string core = c.message;
                while (!core.empty() && (core.front() == ' ' || core.front() == '\n')) core.erase(0, 1);
                while (!core.empty() && (core.back() == ' ' || core.back() == '\n')) core.pop_back();
                EXPECT_NE(s.message.find(core), std::string::npos) << s.message;
            } else
                EXPECT_TRUE(trim_right(s.message).empty()) << s.message;
        }
        // Without this flag, a row that ran through without an exception would skip the checks in
        // the handler.
        EXPECT_TRUE(stopped);
        const std::string out = m.listing();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST(LpfErrors, SensitivityOfHkNeedsHarmonicAveraging) {
    // An HK parameter whose sensitivity is wanted, with a cluster on a layer
    // averaged logarithmically. Without wanted sensitivity it is accepted.
    Model m(1, 1, 2);
    // K has two clusters, one per layer, and LAYAVG "0 1" makes layer 2 the logarithmic one.
    // Because HK comes from a parameter, each layer supplies a print flag of 0 in place of an HK
    // array, followed by its VKA array.
    m.read_input(two_layers("0 0", "0 1", "1 1", "0 0", "0 0", 1) + "K HK 1.0 2\n1 NONE ALL\n2 NONE ALL\n0\n" +
                 "CONSTANT 1\n0\nCONSTANT 1\n");
    const std::int32_t not_wanted[] = {0};
    // This call must return normally; an exception here would fail the test before the second half
    // is reached.
    check_sensitivity_averaging(m.sim, Model::out_unit, 1, not_wanted);
    const std::int32_t wanted[] = {1};
    EXPECT_THROW(check_sensitivity_averaging(m.sim, Model::out_unit, 1, wanted), StopRun);
    EXPECT_NE(m.listing().find("\n *** ERROR: Sensitivity for parameter K          cannot be calculated\n because "
                               "interblock transmissivity averaging method for layer   2 is\n specified as "
                               "LOGARITHMIC.  To calculate sensitivity for \"HK\" or \"HANI\" \n type parameters, "
                               "specify averaging method as HARMONIC MEAN.\n -- STOP EXECUTION (GWF1LPF1RPGD)\n"),
              std::string::npos)
        << m.listing();
}

namespace {

// Unlike ErrorCase, the message is compared for equality with the text of the stop, and an empty
// one states that no stop may occur.
struct SignCase {
    const char* name;
    std::string input;                  // the LPF file of a 2 x 1 x 2 grid
    std::function<void(Model&)> setup;  // before the input is read
    std::string message;                // the message, "" when the run goes on
};

// A two-layer file head as above, for a transient simulation when the
// storage arrays are listed.
std::string sign_head(const char* laytyp, const char* chani, const char* layvka, int npar = 0) {
    // Averaging stays harmonic and no layer is wettable, so no wetting line is needed and the
    // arrays or parameters follow directly.
    return two_layers(laytyp, "0 0", chani, layvka, "0 0", npar);
}

// Must run before the input is read, because it determines whether storage arrays are expected:
// specific storage after VKA in each layer, then specific yield if the layer is convertible.
void transient(Model& m) {
    m.sim.SSFLAG[1] = 0;
    m.sim.SIMCLASS = 1;
}

// The path of the LPF file is known only once a model exists, so the marker @LPF@ holds its place
// until the test fills it in. The value is passed as text in the listing's own number format, such
// as -0.50000.
std::string negative(const char* what, const char* cell, const char* value, const char* source) {
    return "NEGATIVE " + std::string(what) + " AT (LAYER,ROW,COL) (" + cell + "): " + value + " SET BY " + source +
           " \"@LPF@\" ON UNIT 11 -- STOP EXECUTION (GWF1LPF1SP)";
}

// Cells in the messages read layer, row, column, whereas the model accessors take column, row,
// layer. The -3 in the second column of layer 1 is therefore reported as 1,1,2 but made inactive
// through IBOUND(2, 1, 1). A negative CONSTANT is reported at the first cell of its layer. The two
// rows with an empty message fix the limits: a negative value on an inactive cell and zero storage
// are both accepted.
std::vector<SignCase> sign_cases() {
    const std::string ones = "CONSTANT 1\nCONSTANT 1\n";
    return {
        {"negative HK", sign_head("0 0", "1 1", "0 0") + "INTERNAL 1 (FREE) 0\n1 -3\nCONSTANT 1\n" + ones, nothing,
         negative("HYD. COND. ALONG ROWS", "1,1,2", "-3.0000", "THE LPF FILE")},
        {"negative HK on an inactive cell",
         sign_head("0 0", "1 1", "0 0") + "INTERNAL 1 (FREE) 0\n1 -3\nCONSTANT 1\n" + ones,
         [](Model& m) { m.IBOUND(2, 1, 1) = 0; }, ""},
        {"negative vertical conductivity", sign_head("0 0", "1 1", "0 0") + "CONSTANT 1\nCONSTANT -0.5\n" + ones,
         nothing, negative("VERTICAL HYD. COND.", "1,1,1", "-0.50000", "THE LPF FILE")},
        {"negative anisotropy ratio", sign_head("0 0", "1 1", "0 1") + ones + "CONSTANT 1\nCONSTANT -2\n", nothing,
         negative("HORIZ. TO VERTICAL ANI.", "2,1,1", "-2.0000", "THE LPF FILE")},
        {"negative horizontal anisotropy",
         sign_head("0 0", "1 -1", "0 0") + ones + "CONSTANT 1\nCONSTANT -1\nCONSTANT 1\n", nothing,
         negative("HORIZ. ANI. (COL./ROW)", "2,1,1", "-1.0000", "THE LPF FILE")},
        {"negative specific storage",
         sign_head("0 0", "1 1", "0 0") + "CONSTANT 1\nCONSTANT 1\nCONSTANT -0.25\n" +
             "CONSTANT 1\nCONSTANT 1\nCONSTANT 1\n",
         transient, negative("SPECIFIC STORAGE", "1,1,1", "-0.25000", "THE LPF FILE")},
        {"negative specific yield",
         sign_head("1 0", "1 1", "0 0") + "CONSTANT 1\nCONSTANT 1\nCONSTANT 1\n" +
             "CONSTANT -0.125\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n",
         transient, negative("SPECIFIC YIELD", "1,1,1", "-0.12500", "THE LPF FILE")},
        {"zero storage in a transient run",
         sign_head("1 0", "1 1", "0 0") + "CONSTANT 1\nCONSTANT 1\nCONSTANT 0\n" +
             "CONSTANT 0\nCONSTANT 1\nCONSTANT 1\nCONSTANT 0\n",
         transient, ""},
        {"negative HK through a parameter",
         sign_head("0 0", "1 1", "0 0", 2) +
             "K HK -2.0 1\n2 NONE ALL\nK1 HK 1.0 1\n1 NONE ALL\n0\nCONSTANT 1\n0\nCONSTANT 1\n",
         nothing, negative("HYD. COND. ALONG ROWS", "2,1,1", "-2.0000", "PARAMETER K OF THE LPF FILE")},
    };
}

}  // namespace

TEST(LpfErrors, NegativePropertiesOfCellsThatConductStopNamingArrayCellAndSource) {
    for (const SignCase& c : sign_cases()) {
        SCOPED_TRACE(c.name);
        Model m(2, 1, 2);
        m.all_heads(0.5);
        c.setup(m);
        // Stays empty if nothing is thrown, which is what the accepted rows expect.
        std::string message;
        try {
            m.read_input(c.input);
            m.substitute();
        } catch (const StopRun& s) {
            message = s.message;
        }
        std::string expected = c.message;
        // The 5 in the replacement is the length of the marker. Rows with an empty message contain
        // no marker and pass through unchanged.
        if (const auto at = expected.find("@LPF@"); at != std::string::npos)
            expected.replace(at, 5, m.box.path("model.lpf"));
        EXPECT_EQ(message, expected);
        // Accepted rows have no message to look for. For the others, the listing line has a
        // leading blank that the text of the stop lacks.
        if (!expected.empty()) {
            EXPECT_NE(m.listing().find(" " + expected + "\n"), std::string::npos) << m.listing();
        }
    }
}

// A bed between the layers with a negative vertical conductivity stops where
// both cells next to it conduct.
TEST(LpfErrors, NegativeConfiningBedConductivityStops) {
    Model m(1, 1, 2, {1});
    m.all_heads(0.5);
    std::string message;
    try {
        // The arrays are HK, VKA and the bed conductivity of layer 1, then HK and VKA of layer 2,
        // so -4 lands in the bed. The message identifies the bed by the cell above it, 1,1,1.
        m.read_input(sign_head("0 0", "1 1", "0 0") + "CONSTANT 1\nCONSTANT 1\nCONSTANT -4\nCONSTANT 1\nCONSTANT 1\n");
        m.substitute();
    } catch (const StopRun& s) {
        message = s.message;
    }
    EXPECT_EQ(message, "NEGATIVE QUASI3D VERT. HYD. COND. AT (LAYER,ROW,COL) (1,1,1): -4.0000 SET BY THE LPF FILE \"" +
                           m.box.path("model.lpf") + "\" ON UNIT 11 -- STOP EXECUTION (GWF1LPF1SP)");
}
