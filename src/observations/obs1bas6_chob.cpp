// Constant-head flow observations (CHOB file): their input and, after every
// time step, the net flow from the constant-head cells of each group into
// their neighbours, from the conductances of the internal-flow package.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "boundaries/gwf1hfb6.hpp"
#include "flow/flow_budget.hpp"
#include "flow/gwf1lpf1.hpp"
#include "global/parutl1.hpp"
#include "sensitivity/sen1hfb6.hpp"
#include "sensitivity/sen1huf2.hpp"
#include "sensitivity/sen1huf2_faces.hpp"
#include "sensitivity/sen1huf2_vd.hpp"
#include "sensitivity/sen1lpf1.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_vd.hpp"
#include "observations/obs1flow_engine.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

const FlowInputTraits& constant_head_input() {
    static const std::string heading = boundary_group_heading("12X,'BOUNDARY FLOW'", "I3", "I5", "I5");
    static const FlowInputTraits t = [] {
        FlowInputTraits c;
        c.obs_slot = slot::CHOB;
        c.package_slot = 0;
        c.group_code = 5;
        c.label = "CHD";
        c.file_type = "CHOB";
        c.AL = "OBS1BAS6FAL";
        c.RP = "OBS1BAS6FRP";
        c.banner =
            "(/,' OBS1BAS6F -- OBSERVATION PROCESS (CONSTANT-HEAD',' BOUNDARY FLOW OBSERVATIONS)',/,"
            "' VERSION 1.0, 12/03/99',/,' INPUT READ FROM UNIT ',I3)";
        c.count_lines =
            "(/,' NUMBER OF FLOW-OBSERVATION CONSTANT-HEAD-CELL GROUPS:',I5,/,"
            "'   NUMBER OF CELLS IN CONSTANT-HEAD-CELL GROUPS......:',I5,/,"
            "'   NUMBER OF CONSTANT-HEAD-CELL FLOWS................:',I5)";
        c.word = "CONSTANT-HEAD-CELL";
        c.group_heading = heading;
        c.observation_line = "(1X,I5,1X,A12,2X,I4,2X,G11.4,1X,G11.4,1X,G11.4,2X,A10,1X,I5)";
        c.cells = FlowInputTraits::Cells::grid_and_layer;
        c.zero_factor_is_one = true;
        c.covariance_title = "COVARIANCE OF CONSTANT-HEAD-CELL FLOW OBSERVATIONS";
        c.title_width = 50;
        c.zero_value_message =
            "(/,' OBSERVATION',I5,' EQUALS ZERO, THE STATISTIC ','CAN NOT BE A',/,"
            "' COEFFICIENT OF VARIATION (ISTAT=2)',' -- STOP EXECUTION (OBS1BAS6FRP)')";
        c.weight_message =
            "(/,' FOR OBS',I5,' STATISTIC RELATED TO WEIGHT < OR =0 -- ','STOP EXECUTION (OBS1BAS6FRP)',/)";
        c.cell_message = "(/,' ROW OR COLUMN NUMBER INVALID',' -- STOP EXECUTION (OBS1BAS6FRP)',/)";
        c.closing_message = "(/,' ERROR:  SEE ABOVE FOR ERROR MESSAGE AND \"STOP EXECUTION\" (OBS1BAS6FRP)')";
        c.groups = &Obs1Bas6::NQCH;
        c.cells_declared = &Obs1Bas6::constant_head_cells_declared;
        c.flows = &Obs1Bas6::NQTCH;
        c.first = &Obs1Bas6::IFIRSTCH;
        c.full = &Obs1Bas6::IFULLCH;
        c.history = &Obs1Bas6::Locations::SSWRCH;
        return c;
    }();
    return t;
}

// Layers whose head-dependence an internal-flow package tells only through
// LAYHDEP.
bool head_dependent(int LAYHDEP) { return LAYHDEP > 0; }

// Whether the horizontal flows are the nine-point flows of rotated
// anisotropy (hydrogeologic-unit flow with the LVDA file).
bool rotated_anisotropy(const Simulation& sim) { return sim.TYPEUNIT[slot::HUF2] > 0 && sim.TYPEUNIT[slot::LVDA] > 0; }

// The net flow out of cell (J, I, K) across its four horizontal faces from
// the face flows of HOOK (each positive toward increasing column or row),
// over the faces toward a neighbour inside the grid that is not inactive
// and that COUNTS; each face's share passes through SHARE.
template <class Counts, class Share>
double horizontal_outflow(const HorizontalFaceFlows& hook, int J, int I, int K, const std::int32_t* IBOUND, int NUMCOL,
                          int NUMROW, Counts&& counts, Share&& share) {
    const std::int64_t n = (static_cast<std::int64_t>(K - 1) * NUMROW + (I - 1)) * NUMCOL + (J - 1);
    double left = 0.0, right = 0.0, back = 0.0, front = 0.0;
    hook.flows(hook.context, J, I, K, left, right, back, front);
    auto face = [&](std::int64_t m) { return IBOUND[m] != 0 && counts(m); };
    double Q = 0.0;
    if (J > 1 && face(n - 1)) Q += share(-left);
    if (J < NUMCOL && face(n + 1)) Q += share(right);
    if (I > 1 && face(n - NUMCOL)) Q += share(-back);
    if (I < NUMROW && face(n + NUMCOL)) Q += share(front);
    return Q;
}

// The walk of the simulated values and of their sensitivities: for every
// constant-head observation (group code 5) taken at this step, VISIT(N, W,
// q, K, I, J) for each of its cells, in the order of the file, with N the
// observation's number among all, W its time weight, q the cell's QCELL
// record and (J, I, K) the cell.
template <class Visit>
void for_each_observed_constant_head_cell(const Obs1Bas6& o, const FlowRecords& r, int ISTEPALL, Visit&& visit) {
    int observations_passed = 0, cells_passed = 0;
    for (int IQ = 1; IQ <= o.NQ; ++IQ) {
        const int NT = r.NTGRP[IQ - 1];
        const int NC = r.NCGRP[IQ - 1];
        if (r.IQGRP[2 * (IQ - 1)] == 5) {
            for (int n = observations_passed + 1; n <= observations_passed + NT; ++n) {
                const int N = o.NHTOT + n;
                const float W = flow_time_weight(r, n, N, ISTEPALL);
                if (W < 0.0f) continue;
                for (int IC = cells_passed + 1; IC <= cells_passed + NC; ++IC) {
                    const float* q = r.QCELL + 5 * static_cast<std::ptrdiff_t>(IC - 1);
                    visit(N, W, q, truncated(q[0]), truncated(q[1]), truncated(q[2]));
                }
            }
        }
        observations_passed += NT;
        cells_passed += NC;
    }
}

}  // namespace

void OBS1BAS6FAL(Simulation& sim) { flow_observation_allocate(sim, constant_head_input()); }
void OBS1BAS6FRP(Simulation& sim) { flow_observation_read(sim, constant_head_input()); }

FlowLayers internal_flow_layers(Simulation& sim) {
    // The soil cells of the Richards-equation package follow their own head
    // across their upper face, in the budget as here.
    const std::int32_t* soil = sim.TYPEUNIT[slot::REF] > 0 ? sim.IR.ptr(sim.ref.loc.SOILTYP) : nullptr;
    // Block-centred flow takes the top of layers of types 2 and 3 (those with
    // a top elevation), as its constant-head budget does.
    if (sim.TYPEUNIT[slot::BCF6] > 0) return bcf_layers(sim.bcf.BCFTYP.data(), sim.BOTIDX.data(), soil);
    if (sim.TYPEUNIT[slot::LPF] > 0) return lpf_layers(lpf_tables(sim));
    if (sim.TYPEUNIT[slot::HUF2] > 0) return huf_layers(huf_tables(sim));
    return FlowLayers{sim.LAYHDEP.data(), head_dependent, sim.BOTIDX.data(), soil};
}

double SOBS1BAS6FFLW(int J, int I, int K, int CHTOCHFLG, const std::int32_t* IBOUND, const double* HNEW,
                     const float* CR, const float* CC, const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW,
                     int NUMLAY, const FlowLayers& layers, const HorizontalFaceFlows* nine_point) {
    double Q = 0.0;
    auto counts = [&](std::int64_t m) { return CHTOCHFLG != 0 || IBOUND[m] > 0; };
    if (nine_point != nullptr) {
        // Under rotated anisotropy the flows across the four horizontal faces
        // are the nine-point flows, as the constant-head budget takes them
        // (each rounded to single precision); the five-point conductances
        // alone would leave out the cross terms.
        Q = horizontal_outflow(*nine_point, J, I, K, IBOUND, NUMCOL, NUMROW, counts,
                               [](double q) { return static_cast<double>(static_cast<float>(q)); });
    }
    constant_head_faces(HNEW, IBOUND, CR, CC, CV, BOTELEV, NUMCOL, NUMROW, NUMLAY, J, I, K, layers,
                        nine_point == nullptr, [&](int, std::int64_t m, float dh, float C) {
                            if (counts(m)) Q += static_cast<double>(dh) * static_cast<double>(C);
                        });
    return Q;
}

void OBS1BAS6FFM(Simulation& sim) {
    const Obs1Bas6& o = sim.obs;
    if (o.NQ < 1) return;
    const FlowRecords r = flow_records(sim);
    const FlowLayers layers = internal_flow_layers(sim);
    const int ISTEPALL = sim.bas.ISTEPALL;
    const std::int32_t* IBOUND = sim.IBOUND();
    const double* HNEW = sim.HNEW();
    const float *CR = sim.CR(), *CC = sim.CC(), *CV = sim.CV(), *BOTELEV = sim.BOTELEV();
    const int CHTOCHFLG = sim.bas.CHTOCHFLG;
    const bool lvda = rotated_anisotropy(sim);
    const NinePointFlows nine_point{
        lvda ? sim.X.ptr(sim.huf.VDTENSOR) : nullptr, HNEW, IBOUND, sim.NUMCOL, sim.NUMROW, sim.NUMLAY};
    const HorizontalFaceFlows hook = nine_point.hook();
    const HorizontalFaceFlows* rotated = lvda ? &hook : nullptr;
    for_each_observed_constant_head_cell(o, r, ISTEPALL, [&](int N, float W, const float* q, int K, int I, int J) {
        if (IBOUND[sim.cell(J, I, K)] >= 0) {
            sim.io.write(sim.IULIST,
                         "(/,' *** ERROR: CONSTANT-HEAD FLOW OBSERVATION SPECIFIED FOR CELL (',I3,',',I5,"
                         "',',I5,'),',/,12X,'BUT THIS CELL IS NOT CONSTANT-HEAD IN STRESS PERIOD ',I4,/,"
                         "12X,'-- STOP EXECUTION (OBS1BAS6FFM)')",
                         K, I, J, sim.PERNUM);
            USTOP(" ");
        }
        const double Q = SOBS1BAS6FFLW(J, I, K, CHTOCHFLG, IBOUND, HNEW, CR, CC, CV, BOTELEV, sim.NUMCOL, sim.NUMROW,
                                       sim.NUMLAY, layers, rotated);
        r.OBSSIM[N - 1] = static_cast<float>(static_cast<double>(r.OBSSIM[N - 1]) +
                                             Q * static_cast<double>(W) * static_cast<double>(q[3]));
    });
}

// --- sensitivities --------------------------------------------------------------------

namespace {

// How the conductances of the faces of a constant-head cell depend on the
// current parameter under the internal-flow package of the simulation.
enum class ConductanceRule {
    layer_property,  // the conductance types of layer-property flow
    unit_flow,       // the conductance types of hydrogeologic-unit flow
    rotated,         // unit flow under rotated anisotropy: nine-point horizontal flows
    barrier,         // a barrier parameter: the faces its barriers lie on
    head_terms,      // the parameter changes no conductance
    unsupported,     // block-centred flow: no derivatives can be formed
};

ConductanceRule conductance_rule(Simulation& sim, const FixedStr<4>& T) {
    // The nine-point flows do not pass through barriers; the derivatives
    // of the tensors and of the vertical conductances cover every type.
    if (sim.TYPEUNIT[slot::LPF] <= 0 && rotated_anisotropy(sim)) return ConductanceRule::rotated;
    const bool internal_flow = sim.TYPEUNIT[slot::LPF] > 0 || sim.TYPEUNIT[slot::HUF2] > 0;
    // A barrier parameter scales the conductance of the faces its barriers
    // lie on; the flow across such a face of a constant-head cell changes
    // with it directly, not only through the heads.
    if (internal_flow && T == "HFB " && sim.TYPEUNIT[slot::HFB6] > 0) return ConductanceRule::barrier;
    if (sim.TYPEUNIT[slot::LPF] > 0) {
        const bool conductance = T == "HK  " || T == "HANI" || T == "VK  " || T == "VANI" || T == "VKCB";
        return conductance ? ConductanceRule::layer_property : ConductanceRule::head_terms;
    }
    if (sim.TYPEUNIT[slot::HUF2] > 0) {
        const bool conductance = T == "HK  " || T == "HANI" || T == "VK  " || T == "VANI" || T == "KDEP";
        return conductance ? ConductanceRule::unit_flow : ConductanceRule::head_terms;
    }
    return ConductanceRule::unsupported;
}

void unsupported_flow_package(Simulation& sim) {
    for (int unit : {sim.IUGLOB, sim.run.IUERRF})
        sim.io.write(unit, "(/,A,A,/,A,A)", " SENSITIVITIES FOR FLOW OBSERVATIONS AT BOUNDARIES REPRESENTED",
                     " AS CONSTANT-HEAD", " ARE NOT SUPPORTED FOR SELECTED FLOW PACKAGE",
                     " -- STOP EXECUTION (SOBS1BAS6FFLWDR)");
    sim.IFAIL = 1;
}

}  // namespace

double SOBS1BAS6FFLWDR(int J, int I, int K, int CHTOCHFLG, const std::int32_t* IBOUND, const double* HNEW,
                       const double* HSENS, const float* CR, const float* CC, const float* CV, const float* BOTELEV,
                       int NUMCOL, int NUMROW, int NUMLAY, const FlowLayers& layers,
                       const FaceConductanceDerivatives& DC, const HorizontalFaceFlows* nine_point) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    const std::int64_t n = (K - 1) * NRC + n2d;
    // Whether the lower cell m of a vertical pair of layer L takes its top
    // in place of its head; its head sensitivity is then 0.
    auto at_top = [&](std::int64_t m, int L) {
        return lower_head(HNEW, m, layers.convertible(L), layers.top(BOTELEV, NRC, L) + n2d, layers) != HNEW[m];
    };
    double D = 0.0;
    if (nine_point != nullptr)
        D = horizontal_outflow(
            *nine_point, J, I, K, IBOUND, NUMCOL, NUMROW,
            [&](std::int64_t m) { return CHTOCHFLG != 0 || IBOUND[m] > 0; }, [](double q) { return q; });
    constant_head_faces(HNEW, IBOUND, CR, CC, CV, BOTELEV, NUMCOL, NUMROW, NUMLAY, J, I, K, layers,
                        nine_point == nullptr, [&](int face, std::int64_t m, float dh, float C) {
                            if (CHTOCHFLG == 0 && IBOUND[m] <= 0) return;
                            double ds = HSENS[n] - HSENS[m];
                            if (face == 5) {
                                const float SC = at_top(n, K) ? 0.0f : static_cast<float>(HSENS[n]);
                                ds = static_cast<double>(SC) - HSENS[m];
                            } else if (face == 6) {
                                const float SN = at_top(m, K + 1) ? 0.0f : static_cast<float>(HSENS[m]);
                                ds = HSENS[n] - static_cast<double>(SN);
                            }
                            D += static_cast<double>(DC[face - 1]) * static_cast<double>(dh) +
                                 ds * static_cast<double>(C);
                        });
    return D;
}

namespace {

// The conductance derivatives of the faces of a cell with respect to one
// layer-property parameter. What does not depend on the cell (the arrays,
// the package's tables and each cluster's multiplier and zone planes) is
// found once, when the walk over the observed cells begins.
class LpfFaceDerivatives {
public:
    LpfFaceDerivatives(Simulation& sim, int IP)
        : sim_(sim), par_(sim.par), tables_(lpf_tables(sim)), T_(sim.par.PARTYP[IP]) {
        hk_ = T_ == "HK  ";
        hani_ = T_ == "HANI";
        vertical_ = T_ == "VK  " || T_ == "VANI" || T_ == "VKCB";
        // Storage parameters change no conductance.
        if (!hk_ && !hani_ && !vertical_) return;
        const Gwf1Lpf1& lpf = sim.lpf;
        NUMCOL_ = sim.NUMCOL, NUMROW_ = sim.NUMROW, NUMLAY_ = sim.NUMLAY;
        NRC_ = static_cast<std::int64_t>(NUMCOL_) * NUMROW_;
        IBOUND_ = sim.IBOUND();
        HNEW_ = sim.HNEW();
        MULTARR_ = sim.MULTARR(), DELR_ = sim.DELR(), DELC_ = sim.DELC(), BOTELEV_ = sim.BOTELEV();
        ZONEARR_ = sim.ZONEARR();
        HK_ = sim.X.ptr(lpf.HK), HANI_ = sim.X.ptr(lpf.HANI), VKA_ = sim.X.ptr(lpf.VKA);
        VKCBLAY_ = NUMLAY_ > 1 ? sim.X.ptr(lpf.SENVKCB) : nullptr;
        BARLIST_ = sim.TYPEUNIT[slot::HFB6] > 0 ? sim.RX.ptr(sim.hfb.HFBLIST) : nullptr;
        for (int ICL = par_.PARSPAN[IP][1]; ICL >= 1 && ICL <= par_.PARSPAN[IP][2]; ++ICL) {
            const Array1<int, 14>& cl = par_.CLUSTAB[ICL];
            if (cl[1] < 1 || cl[1] > NUMLAY_) continue;
            clusters_.push_back(Cluster{ICL, &cl,
                                        hk_ || hani_ ? cluster_planes(cl, MULTARR_, ZONEARR_, sim.NMULTARR,
                                                                      sim.NZONEARR, NRC_, "SOBS1BAS6FLPFCO")
                                                     : ClusterPlanes{}});
        }
    }

    void operator()(int K, int I, int J, FaceConductanceDerivatives& DC) const {
        DC.fill(0.0f);
        if (clusters_.empty()) return;
        const std::int64_t layer = static_cast<std::int64_t>(K - 1) * NRC_;
        const float* top = BOTELEV_ + static_cast<std::int64_t>(tables_.BOTIDX[K] - 1) * NRC_;
        const float* bot = BOTELEV_ + static_cast<std::int64_t>(tables_.BOTIDX[K]) * NRC_;
        const int LT = sim_.LAYHDEP[K];
        for (const Cluster& c : clusters_) {
            const Array1<int, 14>& cl = *c.cl;
            const int L = cl[1], IMULT = cl[2], IZONE = cl[3];
            if (L == K && (hk_ || hani_)) {
                // The face from cell (JJ, II) to the next column (along a
                // row) or the next row, its derivative added to DC[face].
                auto pair = [&](int II, int JJ, bool along_row, int face) {
                    const std::int64_t a = static_cast<std::int64_t>(II - 1) * NUMCOL_ + (JJ - 1);
                    const std::int64_t b = a + (along_row ? 1 : NUMCOL_);
                    if (IBOUND_[layer + a] == 0 || IBOUND_[layer + b] == 0) return;
                    const std::string_view selector = along_row ? "CR" : "CC";
                    const float F1 = cluster_factor(1.0f, cl, c.planes, a);
                    const float THK1 = lpf_saturated_thickness(LT > 0, HNEW_[layer + a], top[a], bot[a]);
                    float D = 0.0f, THK2 = 0.0f, C = 0.0f;
                    double HN2 = 0.0;
                    if (hk_)
                        SSEN1LPF1CH(D, THK2, HN2, II, JJ, K, selector, L, IMULT, F1, MULTARR_, IZONE, ZONEARR_, 1.0f,
                                    LT, HK_, NUMCOL_, NUMROW_, NUMLAY_, DELC_, DELR_, HNEW_, THK1, bot, top,
                                    sim_.NMULTARR, sim_.NZONEARR, c.ICL, C, HANI_, par_, tables_, &c.planes);
                    else
                        SSEN1LPF1CHN(D, THK2, HN2, II, JJ, K, L, IMULT, F1, MULTARR_, IZONE, ZONEARR_, 1.0f, LT, HK_,
                                     NUMCOL_, NUMROW_, NUMLAY_, DELC_, DELR_, HNEW_, THK1, bot, top, sim_.NMULTARR,
                                     sim_.NZONEARR, c.ICL, C, HANI_, par_, tables_, &c.planes);
                    if (D != 0.0f && BARLIST_ != nullptr)
                        SSEN1HFB6MD(C, selector, D, DELC_, DELR_, BARLIST_, sim_.hfb.faces, II, JJ, K, sim_.hfb.NBARACT,
                                    THK1, THK2);
                    DC[face] += D;
                };
                if (hk_ && J > 1) pair(I, J - 1, true, 0);
                if (hk_ && J < NUMCOL_) pair(I, J, true, 1);
                if (I > 1) pair(I - 1, J, false, 2);
                if (I < NUMROW_) pair(I, J, false, 3);
            }
            // The vertical conductances above and below the cell: those of
            // the cell's own layer and of the layers above and below it.
            if ((vertical_ || (hk_ && tables_.LAYVKA[L] != 0)) && L >= K - 1 && L <= K + 1) {
                float DCVD = 0.0f, DCVU = 0.0f;
                int IBD = 0, IBU = 0;
                SSEN1LPF1CV(DCVD, DCVU, IBD, IBU, T_.view(), L, 1.0f, MULTARR_, IMULT, NUMCOL_, NUMROW_, IZONE,
                            sim_.CV(), VKCBLAY_, NUMLAY_, DELR_, DELC_, J, I, L, HK_, ZONEARR_, IBOUND_, sim_.NMULTARR,
                            sim_.NZONEARR, c.ICL, BOTELEV_, sim_.NBOTELEV, VKA_, HNEW_, par_, tables_);
                if (L == K - 1) {
                    DC[4] += DCVD;
                } else if (L == K) {
                    DC[4] += DCVU;
                    DC[5] += DCVD;
                } else {
                    DC[5] += DCVU;
                }
            }
        }
    }

private:
    struct Cluster {
        int ICL;
        const Array1<int, 14>* cl;
        ClusterPlanes planes;  // its multiplier and zone planes (horizontal faces only)
    };
    Simulation& sim_;
    const ParameterTables& par_;
    const LpfTables tables_;
    const FixedStr<4> T_;
    bool hk_ = false, hani_ = false, vertical_ = false;
    int NUMCOL_ = 0, NUMROW_ = 0, NUMLAY_ = 0;
    std::int64_t NRC_ = 0;
    const std::int32_t* IBOUND_ = nullptr;
    const double* HNEW_ = nullptr;
    const float *MULTARR_ = nullptr, *DELR_ = nullptr, *DELC_ = nullptr, *BOTELEV_ = nullptr;
    const std::int32_t* ZONEARR_ = nullptr;
    const float *HK_ = nullptr, *HANI_ = nullptr, *VKA_ = nullptr, *VKCBLAY_ = nullptr, *BARLIST_ = nullptr;
    std::vector<Cluster> clusters_;
};

}  // namespace

void SOBS1BAS6FLPFCO(Simulation& sim, int K, int I, int J, int IP, FaceConductanceDerivatives& DC) {
    LpfFaceDerivatives(sim, IP)(K, I, J, DC);
}

namespace {

// The derivatives of the face conductances of cell (J, I, K) with respect to
// barrier parameter IP: each definition of the parameter that joins the cell
// to a neighbour adds the derivative of its barrier's conductance to that
// face.
void barrier_face_derivatives(Simulation& sim, int K, int I, int J, int IP, FaceConductanceDerivatives& DC) {
    DC.fill(0.0f);
    const Gwf1Hfb6& h = sim.hfb;
    const float* BARLIST = sim.RX.ptr(h.HFBLIST);
    const int first = std::max(sim.par.PARSPAN[IP][1], h.MXBARACT + 1);
    const int last = std::min(sim.par.PARSPAN[IP][2], h.MXBARLST);
    for (int P = first; P <= last; ++P) {
        const float* def = BARLIST + static_cast<std::ptrdiff_t>(P - 1) * HFB_RECLEN;
        if (truncated(list_field(def, hfblist::LAYER)) != K) continue;
        const int I1 = truncated(list_field(def, hfblist::IROW1)), J1 = truncated(list_field(def, hfblist::ICOL1)),
                  I2 = truncated(list_field(def, hfblist::IROW2)), J2 = truncated(list_field(def, hfblist::ICOL2));
        int OI = 0, OJ = 0;  // the neighbour across the barrier
        if (I1 == I && J1 == J) {
            OI = I2, OJ = J2;
        } else if (I2 == I && J2 == J) {
            OI = I1, OJ = J1;
        } else {
            continue;
        }
        int face = -1;
        if (OI == I && OJ == J - 1)
            face = 0;
        else if (OI == I && OJ == J + 1)
            face = 1;
        else if (OJ == J && OI == I - 1)
            face = 2;
        else if (OJ == J && OI == I + 1)
            face = 3;
        if (face < 0) continue;
        DC[face] +=
            barrier_conductance_derivative(def, sim.par.PARVALUE[IP], sim.BOTELEV(), sim.DELC(), sim.DELR(), sim.HNEW(),
                                           sim.NUMCOL, sim.NUMROW, sim.LAYHDEP.data(), sim.IBOUND(), sim.BOTIDX.data());
    }
}

}  // namespace

void SOBS1BAS6FHUFCO(Simulation& sim, int K, int I, int J, int IP, FaceConductanceDerivatives& DC) {
    DC.fill(0.0f);
    SSEN1HUF2CO(sim, DC.data(), 0, I, J, K, IP);
}

namespace {

// The derivatives of the nine-point flows across the horizontal faces of a
// cell under rotated anisotropy, with respect to the parameter just solved:
// the product rule on the corner solutions and tensors, their derivatives
// taken from the perturbed tensor that the sensitivity solve left, with the
// head sensitivities HSENS. For a type that changes no tensor these are the
// nine-point flows of HSENS.
struct NinePointDerivativeFlows {
    const float* VDTENSOR;
    const float* VDTENSORP;
    float DELTA;
    const double* HNEW;
    const double* HSENS;
    const std::int32_t* IBOUND;
    int NUMCOL, NUMROW, NUMLAY;
    std::string_view parameter_type;

    static void flows(const void* context, int J, int I, int K, double& left, double& right, double& back,
                      double& front) {
        const auto& f = *static_cast<const NinePointDerivativeFlows*>(context);
        SSEN1HUF2VDF9(I, J, K, f.VDTENSOR, f.VDTENSORP, f.DELTA, f.HNEW, f.HSENS, f.IBOUND, f.NUMLAY, f.NUMROW,
                      f.NUMCOL, left, right, back, front, f.parameter_type);
    }
    HorizontalFaceFlows hook() const { return HorizontalFaceFlows{flows, this}; }
};

// What the derivatives under rotated anisotropy need at every cell, found
// once per walk: the unit grid of the vertical conductance derivatives and
// the nine-point derivative flows of the horizontal faces.
struct RotatedFaceDerivatives {
    const HufTables tables;
    const huf_faces::UnitGrid units;
    const NinePointDerivativeFlows nine_point;
    const HorizontalFaceFlows hook;

    // clang-format off
    explicit RotatedFaceDerivatives(Simulation& sim)
        : tables(huf_tables(sim)),
          units(huf_faces::unit_grid(sim, tables)),
          nine_point{sim.X.ptr(sim.huf.VDTENSOR), sim.X.ptr(sim.huf.VDTENSORP), sim.huf.vdtensorp_step, sim.HNEW(),
                     sim.HSENS(), sim.IBOUND(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.drv.SENPTYP.view()},
          hook(nine_point.hook()) {}
    // clang-format on
    RotatedFaceDerivatives(const RotatedFaceDerivatives&) = delete;
    RotatedFaceDerivatives& operator=(const RotatedFaceDerivatives&) = delete;

    // The conductance derivatives of the vertical faces alone (the
    // horizontal ones come with the nine-point flows): those the sensitivity
    // solve takes ("VK  ", "VANI", and "HK  " of units whose vertical
    // conductivity follows their HK), into DC5 and DC6.
    void vertical(int K, int I, int J, int IP, FaceConductanceDerivatives& DC) const {
        DC.fill(0.0f);
        if (units.NUMLAY > 1) SSEN1HUF2VDDCV(units, DC[4], DC[5], I, J, K, IP, nine_point.parameter_type);
    }
};

}  // namespace

void OBS1BAS6FDR(Simulation& sim) {
    const Obs1Bas6& o = sim.obs;
    if (o.NQ < 1) return;
    const SensitivityParameter p = current_sensitivity_parameter(sim);
    if (p.IP < 1) return;
    const FlowRecords r = flow_records(sim);
    const FlowLayers layers = internal_flow_layers(sim);
    const ConductanceRule rule = conductance_rule(sim, sim.drv.SENPTYP);
    const int ISTEPALL = sim.bas.ISTEPALL;
    const std::int32_t* IBOUND = sim.IBOUND();
    const double* HNEW = sim.HNEW();
    const double* HSENS = sim.HSENS();
    const float *CR = sim.CR(), *CC = sim.CC(), *CV = sim.CV(), *BOTELEV = sim.BOTELEV();
    float* OBSSENS = sim.X.ptr(o.loc.OBSSENS);
    const std::ptrdiff_t NPE = sim.drv.NPE;
    std::optional<LpfFaceDerivatives> lpf_derivatives;
    if (rule == ConductanceRule::layer_property) lpf_derivatives.emplace(sim, p.IP);
    std::optional<RotatedFaceDerivatives> rotated;
    if (rule == ConductanceRule::rotated) rotated.emplace(sim);
    const HorizontalFaceFlows* nine_point = rotated ? &rotated->hook : nullptr;
    for_each_observed_constant_head_cell(o, r, ISTEPALL, [&](int N, float W, const float* q, int K, int I, int J) {
        float& value = OBSSENS[static_cast<std::ptrdiff_t>(N - 1) * NPE + (p.position - 1)];
        FaceConductanceDerivatives DC{};
        switch (rule) {
            case ConductanceRule::unsupported: unsupported_flow_package(sim); return;
            case ConductanceRule::layer_property: (*lpf_derivatives)(K, I, J, DC); break;
            case ConductanceRule::unit_flow: SOBS1BAS6FHUFCO(sim, K, I, J, p.IP, DC); break;
            case ConductanceRule::rotated: rotated->vertical(K, I, J, p.IP, DC); break;
            case ConductanceRule::barrier: barrier_face_derivatives(sim, K, I, J, p.IP, DC); break;
            case ConductanceRule::head_terms: break;
        }
        const double D = SOBS1BAS6FFLWDR(J, I, K, sim.bas.CHTOCHFLG, IBOUND, HNEW, HSENS, CR, CC, CV, BOTELEV,
                                         sim.NUMCOL, sim.NUMROW, sim.NUMLAY, layers, DC, nine_point) *
                         static_cast<double>(p.scale);
        value = static_cast<float>(static_cast<double>(value) + D * static_cast<double>(W) * static_cast<double>(q[3]));
    });
}

}  // namespace vld
