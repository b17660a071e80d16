// Runs of the executable that track particles in hydrogeologic units and
// under rotated horizontal anisotropy, against the closed-form positions of
// uniform flow: each particle moves with the pore velocity K i / n of the
// unit it is in (its porosity given as an array or by parameters that name
// the unit), and across a unit boundary with the porosity of the next unit;
// under rotated anisotropy with the full conductivity tensor.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/sandbox.hpp"

namespace {

// J x I plane of values, row by row, as an INTERNAL free-format array (of
// integers with a multiplier of 1, or of reals with 1.0).
std::string plane(int numcol, int numrow, double (*value)(int J, int I), bool integers = false) {
    std::string s = integers ? "INTERNAL 1 (FREE) 0\n" : "INTERNAL 1.0 (FREE) 0\n";
    char buf[32];
    for (int I = 1; I <= numrow; ++I) {
        for (int J = 1; J <= numcol; ++J) {
            std::snprintf(buf, sizeof buf, "%.10g ", value(J, I));
            s += buf;
        }
        s += "\n";
    }
    return s;
}

// X, Y, Z of the observation record of NAME in the path records: entry
// numbers (I5,'-',I5), a blank, the name (A12), the cell (3I5), a blank, then
// E16.8 values each followed by a blank; the unit name after the eighth.
struct Record {
    double x = 0, y = 0, z = 0;
    std::string unit;
    bool found = false;
};
Record observation_record(const std::vector<std::string>& lines, const std::string& name) {
    Record r;
    const std::string key = (name + std::string(12, ' ')).substr(0, 12);
    for (const std::string& l : lines) {
        if (l.size() < 187 || l.compare(12, 12, key) != 0) continue;
        r.x = std::stod(l.substr(40, 16));
        r.y = std::stod(l.substr(57, 16));
        r.z = std::stod(l.substr(74, 16));
        r.unit = l.substr(177, 10);
        r.found = true;
    }
    return r;
}

const char* kNam =
    "LIST 10 m.lst\nBAS6 11 m.bas\nDIS 12 m.dis\nHUF2 13 m.huf\nPCG 16 m.pcg\nOBS 30 m.obs\nADV2 31 m.adv\n"
    "DATA 60 m.pth REPLACE\n";
const char* kPcg = "200 50 1\n1.0E-7 1.0E-6 1.0 2 1 0 1.0\n";

// The observation name of point T of particle P: "P1T2".
std::string point_name(int P, int T) {
    std::string name(1, 'P');
    name += std::to_string(P);
    name += 'T';
    name += std::to_string(T);
    return name;
}

}  // namespace

namespace {

// 12 columns of 100 in one row, two confined layers (10..0, 0..-10); unit
// U1 (10..5, K 20, porosity 0.25) and U2 (5..-10, K 5, porosity 0.1);
// heads fixed in the first and last columns, falling 1 per column in both
// layers, so the gradient is 0.01 everywhere and there is no vertical
// flow. Particles from the centre of column 2 (x = 150): in U1 at z = 7.5,
// in U2 at z = 2.5 (layer 1) and at z = -5 (layer 2). POROSITY is item 2
// of the ADV2 file, the porosities of U1 and U2. The run in BOX.
vtest::RunResult run_two_units(vtest::Sandbox& box, const std::string& porosity) {
    box.write("m.nam", kNam);
    box.write("m.dis",
              "2 1 12 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
              "CONSTANT -10.0\n1000.0 1 1.0 SS\n");
    const std::string ib = "INTERNAL 1 (FREE) 0\n-1 1 1 1 1 1 1 1 1 1 1 -1\n";
    auto head = [](int J, int) { return 100.0 - (J - 0.5); };
    box.write("m.bas", "FREE\n" + ib + ib + "-999.0\n" + plane(12, 1, head) + plane(12, 1, head));
    box.write("m.huf",
              "0 -1E30 2 2 0 0\n0 0\n0 0\nU1\nCONSTANT 10\nCONSTANT 5\nU2\nCONSTANT 5\nCONSTANT 15\n"
              "ALL 1.0 1.0\nK1 HK 20.0 1\nU1 NONE ALL\nK2 HK 5.0 1\nU2 NONE ALL\n");
    box.write("m.pcg", kPcg);
    box.write("m.obs", "m 0\n");
    std::string adv = "3 6 60 1 1 0.0 0.0 1\n" + porosity;
    const char* starts[3] = {"1 1 2 0.25 0.0 0.0", "1 1 2 -0.25 0.0 0.0", "2 1 2 0.0 0.0 0.0"};
    for (int p = 0; p < 3; ++p) {
        adv += std::string("2 ") + starts[p] + "\n";
        for (int t = 1; t <= 2; ++t)
            adv += point_name(p + 1, t) + " 1 1 5 0 0 0 1 0 1 0 1 0 " + std::to_string(500 * t) + ".0 1\n";
    }
    box.write("m.adv", adv + "0\n");
    return box.run({"m.nam"});
}

// Item 2 of the two-unit model: the porosities as arrays by unit, and as
// parameters of type PRST whose clusters name the units (read before the
// unit-flow input names them).
const char* kUnitPorosityArrays = "CONSTANT 0.25\nCONSTANT 0.1\n";
const char* kUnitPorosityParameters = "PARAMETER 2 0\nN1 PRST 0.25 1\nU1 NONE ALL\nN2 PRST 0.1 1\nu2 NONE ALL\n";

}  // namespace

TEST(AdvectiveUnits, EachParticleMovesWithThePoreVelocityOfItsUnit) {
    // Pore velocities: 20 x 0.01 / 0.25 = 0.8 in U1 and 5 x 0.01 / 0.1 = 0.5
    // in U2 (tracking by layer would give one velocity per layer), with the
    // porosities given as arrays or as parameters by unit.
    for (const char* porosity : {kUnitPorosityArrays, kUnitPorosityParameters}) {
        SCOPED_TRACE(porosity);
        vtest::Sandbox box;
        const vtest::RunResult r = run_two_units(box, porosity);
        ASSERT_EQ(r.status, 0) << r.screen << box.read("m.lst");
        const std::vector<std::string> pth = box.lines("m.pth");
        const double velocity[3] = {0.8, 0.5, 0.5}, z0[3] = {7.5, 2.5, -5.0};
        const char* unit[3] = {"U1        ", "U2        ", "U2        "};
        for (int p = 0; p < 3; ++p)
            for (int t = 1; t <= 2; ++t) {
                const std::string name = point_name(p + 1, t);
                const Record rec = observation_record(pth, name);
                ASSERT_TRUE(rec.found) << name;
                // Heads to the solver's closure: positions to 1e-5 relative.
                const double x = 150.0 + velocity[p] * 500.0 * t;
                EXPECT_NEAR(rec.x, x, 1e-5 * x) << name;
                EXPECT_NEAR(rec.y, 50.0, 1e-5 * 50.0) << name;
                EXPECT_NEAR(rec.z, z0[p], 1e-4) << name;
                EXPECT_EQ(rec.unit, unit[p]) << name;
            }
        EXPECT_NE(box.read("m.lst").find("Z-POSITION     TIME        HGU\n"), std::string::npos);
    }
}

// Porosity parameters by unit give the particles the paths that the same
// porosities as arrays give: every record of the path file, cell by cell,
// with the same positions, velocities and times to 1e-6 relative and the
// same units. The parameters' units are found by name once the unit-flow
// input has been read, and echoed then.
TEST(AdvectiveUnits, PorosityParametersByUnitGiveThePathsOfTheSamePorosityAsArrays) {
    vtest::Sandbox arrays, parameters;
    const vtest::RunResult a = run_two_units(arrays, kUnitPorosityArrays);
    const vtest::RunResult p = run_two_units(parameters, kUnitPorosityParameters);
    ASSERT_EQ(a.status, 0) << a.screen << arrays.read("m.lst");
    ASSERT_EQ(p.status, 0) << p.screen << parameters.read("m.lst");
    const std::vector<std::string> from_arrays = arrays.lines("m.pth"), from_parameters = parameters.lines("m.pth");
    ASSERT_EQ(from_parameters.size(), from_arrays.size());
    ASSERT_GT(from_arrays.size(), 12u);  // step records at the faces besides the six points
    for (std::size_t l = 0; l < from_arrays.size(); ++l) {
        std::istringstream in_a(from_arrays[l]), in_p(from_parameters[l]);
        std::string word_a, word_p;
        while (in_a >> word_a) {
            ASSERT_TRUE(static_cast<bool>(in_p >> word_p)) << from_parameters[l];
            if (word_a.find('E') == std::string::npos) {
                EXPECT_EQ(word_p, word_a) << "line " << l + 1;
                continue;
            }
            const double va = std::stod(word_a), vp = std::stod(word_p);
            EXPECT_NEAR(vp, va, 1e-6 * std::fabs(va)) << "line " << l + 1 << ": " << from_arrays[l];
        }
        EXPECT_FALSE(static_cast<bool>(in_p >> word_p)) << from_parameters[l];
    }
    const std::string listing = parameters.read("m.lst");
    const std::size_t units = listing.find(" HYDROGEOLOGIC UNITS OF THE PARAMETERS DEFINED IN THE ADV PACKAGE\n");
    ASSERT_NE(units, std::string::npos) << listing;
    EXPECT_NE(listing.find("\n PARAMETER NAME:N2           TYPE:PRST\nUNIT U2        CORRESPONDS TO UNIT NO.     2\n"
                           "                UNIT:  2   MULTIPLIER:NONE   ZONE:ALL\n",
                           units),
              std::string::npos)
        << listing.substr(units);
}

// A cluster naming no unit of the unit-flow input stops the run once the
// unit names are known, naming the unit, the parameter and the ADV2 file.
TEST(AdvectiveUnits, APorosityParameterOfNoUnitStopsOnceTheUnitsAreRead) {
    vtest::Sandbox box;
    const vtest::RunResult r =
        run_two_units(box, "PARAMETER 2 0\nN1 PRST 0.25 1\nU1 NONE ALL\nN2 PRST 0.1 1\nU3 NONE ALL\n");
    EXPECT_EQ(r.status, 1);
    const std::string listing = box.read("m.lst");
    EXPECT_NE(listing.find("\nUNIT U3        NOT FOUND (STOP EXECUTION)\n\n ERROR IN THE ADV2 FILE ON UNIT  31 (FILE "
                           "\"m.adv\"): UNIT \"U3\" OF CLUSTER   1 OF POROSITY PARAMETER \"N2\" (ITEM 2) IS NONE OF "
                           "THE   2 HYDROGEOLOGIC UNITS OF THE HUF2 FILE\n -- STOP EXECUTION (OBS1ADV2RP)\n"),
              std::string::npos)
        << listing;
    // The cluster of N1 was found before.
    EXPECT_NE(listing.find("UNIT U1        CORRESPONDS TO UNIT NO.     1\n"), std::string::npos);
}

TEST(AdvectiveUnits, AParticleCrossesAUnitBoundaryAtElevationZeroWithTheNextUnitsPorosity) {
    // One column of three 1 x 1 cells (15..5, 5..-5, -5..-15), heads 10 and
    // -10 fixed in the top and bottom cells; units UA (15..0, porosity 0.25)
    // and UB (0..-15, porosity 0.1), both of conductivity 1: the Darcy flux is
    // 1 downward. From z = 4 the particle reaches the boundary at 0 after
    // 4 x 0.25 = 1.0, then moves at 1 / 0.1 = 10 in UB.
    vtest::Sandbox box;
    box.write("m.nam", kNam);
    box.write("m.dis",
              "3 1 1 1 4 2\n0 0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 15.0\nCONSTANT 5.0\n"
              "CONSTANT -5.0\nCONSTANT -15.0\n10.0 1 1.0 SS\n");
    box.write("m.bas",
              "FREE\nCONSTANT -1\nCONSTANT 1\nCONSTANT -1\n-999.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
              "CONSTANT -10.0\n");
    box.write("m.huf",
              "0 -1E30 2 1 0 0\n0 0 0\n0 0 0\nUA\nCONSTANT 15\nCONSTANT 15\nUB\nCONSTANT 0\n"
              "CONSTANT 15\nALL 1.0 1.0\nK HK 1.0 2\nUA NONE ALL\nUB NONE ALL\n");
    box.write("m.pcg", kPcg);
    box.write("m.obs", "m 0\n");
    box.write("m.adv",
              "1 3 60 1 1 0.0 0.0 1\nCONSTANT 0.25\nCONSTANT 0.1\n"
              "3 2 1 1 0.4 0.0 0.0\n"
              "A 2 1 1 0 0 0 1 0 1 0 1 0 0.5 1\n"
              "B 2 1 1 0 0 0 1 0 1 0 1 0 1.2 1\n"
              "C 2 1 1 0 0 0 1 0 1 0 1 0 1.4 1\n0\n");
    const vtest::RunResult r = box.run({"m.nam"});
    ASSERT_EQ(r.status, 0) << r.screen << box.read("m.lst");
    const std::vector<std::string> pth = box.lines("m.pth");
    struct Point {
        const char* name;
        double z;
        const char* unit;
    };
    for (const Point& pt : {Point{"A", 4.0 - 0.5 * 4.0, "UA        "}, Point{"B", 0.0 - 0.2 * 10.0, "UB        "},
                            Point{"C", 0.0 - 0.4 * 10.0, "UB        "}}) {
        const Record rec = observation_record(pth, pt.name);
        ASSERT_TRUE(rec.found) << pt.name;
        EXPECT_NEAR(rec.z, pt.z, 1e-5 * 15.0) << pt.name;
        EXPECT_NEAR(rec.x, 0.5, 1e-6) << pt.name;
        EXPECT_EQ(rec.unit, pt.unit) << pt.name;
    }
}

TEST(AdvectiveUnits, RotatedAnisotropyTurnsTheParticlePathByTheConductivityTensor) {
    // 12 x 12 cells of 100, one confined layer 10 thick; K 10 along the
    // principal axis, 2.5 across it (anisotropy 0.25), the axis turned by 30
    // degrees toward increasing rows. Heads fixed on the border at
    // 100 - x / 100, so the field is linear with gradient 0.01 along x: the
    // pore velocity is (Kxx, Kxy) x 0.01 / 0.2 with Kxx = 10 cos^2 + 2.5 sin^2
    // = 8.125 and Kxy = 7.5 sin cos.
    vtest::Sandbox box;
    box.write("m.nam", std::string(kNam) + "LVDA 14 m.lvda\n");
    box.write("m.dis",
              "1 12 12 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
              "1000.0 1 1.0 SS\n");
    auto ib = [](int J, int I) { return (J == 1 || J == 12 || I == 1 || I == 12) ? -1.0 : 1.0; };
    auto head = [](int J, int) { return 100.0 - (J - 0.5); };
    box.write("m.bas", "FREE\n" + plane(12, 12, ib, true) + "-999.0\n" + plane(12, 12, head));
    box.write("m.huf",
              "0 -1E30 1 1 0 0\n0\n0\nAQ\nCONSTANT 10\nCONSTANT 10\nALL 0.25 1.0\nK HK 10.0 1\n"
              "AQ NONE ALL\n");
    box.write("m.lvda", "1\nANG LVDA 30.0 1\n1 NONE ALL\n");
    box.write("m.pcg", kPcg);
    box.write("m.obs", "m 0\n");
    box.write("m.adv",
              "1 2 60 1 1 0.0 0.0\nCONSTANT 0.2\n2 1 4 3 0.0 0.0 0.0\n"
              "A 1 4 5 0 0 0 1 0 1 0 1 0 500.0 1\nB 1 5 7 0 0 0 1 0 1 0 1 0 1000.0 1\n0\n");
    const vtest::RunResult r = box.run({"m.nam"});
    ASSERT_EQ(r.status, 0) << r.screen << box.read("m.lst");
    const double pi = std::acos(-1.0), c = std::cos(pi / 6.0), s = std::sin(pi / 6.0);
    const double vx = (10.0 * c * c + 2.5 * s * s) * 0.01 / 0.2, vy = 7.5 * s * c * 0.01 / 0.2;
    const std::vector<std::string> pth = box.lines("m.pth");
    for (const auto& [name, t] : {std::pair<const char*, double>{"A", 500.0}, {"B", 1000.0}}) {
        const Record rec = observation_record(pth, name);
        ASSERT_TRUE(rec.found) << name;
        EXPECT_NEAR(rec.x, 250.0 + vx * t, 1e-5 * (250.0 + vx * t)) << name;
        EXPECT_NEAR(rec.y, 350.0 + vy * t, 1e-5 * (350.0 + vy * t)) << name;
    }
}
