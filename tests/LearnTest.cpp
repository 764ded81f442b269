#include "ProcessorHarness.h"
#include "TestNames.h"
#include "UpStageTestSignals.h"

#include "processor/LearnAnalysis.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <vector>

using vx03test::ProcessorHarness;

namespace
{
struct Fill
{
    int firstBin, lastBin, count;
};

struct LearnCase
{
    const char* name;
    std::vector<Fill> fills;
    bool proposes;
    float thresholdDb, floorDb;
};

class LearnAnalysis : public ::testing::TestWithParam<LearnCase> {};

} // namespace

TEST_P (LearnAnalysis, ProposesThresholdAndFloor)
{
    const auto& c = GetParam();
    int bins[96] {};
    for (const auto& f : c.fills)
        for (int b = f.firstBin; b <= f.lastBin; ++b)
            bins[b] += f.count;

    const auto proposal = vx03::analyseLearnHistogram (bins);
    ASSERT_EQ (proposal.has_value(), c.proposes);
    if (proposal)
    {
        EXPECT_EQ (proposal->thresholdDb, c.thresholdDb);
        EXPECT_EQ (proposal->floorDb, c.floorDb);
    }
}

INSTANTIATE_TEST_SUITE_P (Histograms, LearnAnalysis, ::testing::Values (
    // One cluster at -36 dBFS: the noise-floor branch stops at once.
    LearnCase { "singleBin", { { 60, 60, 300 } }, true, -36.0f, -48.0f },
    // A spread of exactly 12 bins takes the median; no cluster below it.
    LearnCase { "evenSpread", { { 50, 79, 20 } }, true, -32.0f, -54.0f },
    // The same over a noise floor near -75 dBFS: the cluster is followed to bin 23.
    LearnCase { "noiseFloor", { { 50, 79, 20 }, { 20, 23, 50 } }, true, -27.0f, -67.0f },
    LearnCase { "tooFew", { { 60, 60, 199 } }, false, 0.0f, 0.0f },
    LearnCase { "empty", {}, false, 0.0f, 0.0f },
    // Body above -12 dBFS: the threshold is held at -12, the floor 12 dB under it.
    LearnCase { "veryLoud", { { 93, 95, 200 } }, true, -12.0f, -24.0f },
    // Body at the bottom: the floor stops at -72, the threshold 12 dB over it.
    LearnCase { "veryQuiet", { { 2, 4, 100 } }, true, -54.0f, -72.0f },
    // Negative counts (never written by the stage) are read as empty bins.
    LearnCase { "negativeBins", { { 60, 60, 300 }, { 10, 10, -1000 } }, true, -36.0f, -48.0f }),
    vx03test::NameOfCase());

//==============================================================================
namespace
{
constexpr int block = 512;
const float binSixtyLevel = vx03test::dbToGain (-35.5);   // the middle of bin 60

void requestLearn (ProcessorHarness& h)
{
    h.processor->getLearn().request();
}

// A constant level reaches the detector only with its high-pass off.
struct LearnHarness : ProcessorHarness
{
    LearnHarness() { setPlain (vx03::ids::upHpf, 0.0f); }
};
} // namespace

TEST (Learn, CaptureLastsSixSecondsAndProposesOnce)
{
    LearnHarness h;
    requestLearn (h);
    h.processConstant (binSixtyLevel, 1);
    EXPECT_TRUE (h.processor->getLearn().isRunning());
    EXPECT_FALSE (h.processor->getLearn().isRequested());

    // 6 s at 48 kHz: the 563rd block of 512, counting the one that took the request.
    h.processConstant (binSixtyLevel, 561);
    EXPECT_TRUE (h.processor->getLearn().isRunning());
    float threshold = 1.0f, floor = 1.0f;
    EXPECT_FALSE (h.processor->takeLearnResult (threshold, floor));

    h.processConstant (binSixtyLevel, 1);
    EXPECT_FALSE (h.processor->getLearn().isRunning());
    EXPECT_TRUE (h.processor->getLearn().hasFinished());

    ASSERT_TRUE (h.processor->takeLearnResult (threshold, floor));
    EXPECT_EQ (threshold, -36.0f);
    EXPECT_EQ (floor, -48.0f);

    threshold = floor = 1.0f;
    EXPECT_FALSE (h.processor->takeLearnResult (threshold, floor));
    EXPECT_EQ (threshold, 1.0f);
    EXPECT_EQ (floor, 1.0f);
}

// The proposal is made from the histogram as the capture left it, however late it is taken.
TEST (Learn, LaterBlocksCannotChangeTheProposal)
{
    LearnHarness h;
    requestLearn (h);
    h.processConstant (binSixtyLevel, 563);
    ASSERT_TRUE (h.processor->getLearn().hasFinished());

    // Two seconds of other material, with the decay running again.
    h.processConstant (vx03test::dbToGain (-70.5), 200);

    float threshold = 0.0f, floor = 0.0f;
    ASSERT_TRUE (h.processor->takeLearnResult (threshold, floor));
    EXPECT_EQ (threshold, -36.0f);
    EXPECT_EQ (floor, -48.0f);
}

TEST (Learn, TooShortACaptureIsSpentWithoutAProposal)
{
    LearnHarness h;
    requestLearn (h);
    h.processConstant (0.0f, 563);   // silence: nothing above -95 dBFS
    ASSERT_TRUE (h.processor->getLearn().hasFinished());

    float threshold = 1.0f, floor = 1.0f;
    EXPECT_FALSE (h.processor->takeLearnResult (threshold, floor));
    EXPECT_FALSE (h.processor->getLearn().hasFinished());
    EXPECT_EQ (threshold, 1.0f);
}

TEST (Learn, ARequestDuringACaptureRestartsIt)
{
    LearnHarness h;
    requestLearn (h);
    h.processConstant (binSixtyLevel, 300);
    requestLearn (h);
    h.processConstant (binSixtyLevel, 562);
    EXPECT_TRUE (h.processor->getLearn().isRunning());
    h.processConstant (binSixtyLevel, 1);
    EXPECT_TRUE (h.processor->getLearn().hasFinished());

    int bins[96];
    ASSERT_TRUE (h.processor->readLevelHistogram (bins));
    EXPECT_EQ (bins[60], 563 * 16);   // emptied when the second capture began
}

TEST (Learn, PreparationCancelsACapture)
{
    LearnHarness h;
    requestLearn (h);
    h.processConstant (binSixtyLevel, 100);
    h.processor->prepareToPlay (48000.0, block);
    EXPECT_FALSE (h.processor->getLearn().isRunning());
    h.processConstant (binSixtyLevel, 600);
    EXPECT_FALSE (h.processor->getLearn().hasFinished());
    float threshold, floor;
    EXPECT_FALSE (h.processor->takeLearnResult (threshold, floor));
}

// The live histogram does not decay during a capture, then loses an eighth every quarter second.
TEST (Learn, HistogramDecaysEveryQuarterSecondOutsideACapture)
{
    LearnHarness h;
    requestLearn (h);
    h.processConstant (binSixtyLevel, 563);
    int bins[96];
    ASSERT_TRUE (h.processor->readLevelHistogram (bins));
    ASSERT_EQ (bins[60], 9008);   // one entry per 32 samples, none decayed

    // 12000 samples are 23.4 blocks: 23 blocks leave it alone, the 24th decays it.
    h.processConstant (binSixtyLevel, 23);
    ASSERT_TRUE (h.processor->readLevelHistogram (bins));
    EXPECT_EQ (bins[60], 9008 + 23 * 16);
    h.processConstant (binSixtyLevel, 1);
    ASSERT_TRUE (h.processor->readLevelHistogram (bins));
    const int before = 9008 + 24 * 16;
    EXPECT_EQ (bins[60], before - before / 8);
}

//==============================================================================
namespace
{
enum class Pending { request, running, finished };

struct RestoreCase
{
    const char* name;
    Pending pending;
};

class LearnAcrossARestore : public ::testing::TestWithParam<RestoreCase> {};

std::string restoreCaseName (const ::testing::TestParamInfo<RestoreCase>& param)
{
    return param.param.name;
}

void PrintTo (const RestoreCase& c, std::ostream* os) { *os << c.name; }
} // namespace

// Whatever LEARN had pending belongs to the material before the restore: none of it may
// propose a threshold and floor afterwards, but a new request works as usual.
TEST_P (LearnAcrossARestore, RestoredStateDropsWhatLearnHadPending)
{
    LearnHarness h;
    juce::MemoryBlock state;
    h.processor->getStateInformation (state);

    auto& learn = h.processor->getLearn();
    requestLearn (h);
    if (GetParam().pending == Pending::running)
        h.processConstant (binSixtyLevel, 300);
    if (GetParam().pending == Pending::finished)
        h.processConstant (binSixtyLevel, 563);

    h.processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (learn.isRequested());
    EXPECT_FALSE (learn.isRunning());
    float threshold = 1.0f, floor = 1.0f;
    EXPECT_FALSE (h.processor->takeLearnResult (threshold, floor));

    h.processConstant (binSixtyLevel, 600);
    EXPECT_FALSE (learn.isRunning());
    EXPECT_FALSE (learn.hasFinished());
    EXPECT_FALSE (h.processor->takeLearnResult (threshold, floor));
    EXPECT_EQ (threshold, 1.0f);

    requestLearn (h);
    h.processConstant (binSixtyLevel, 563);
    ASSERT_TRUE (h.processor->takeLearnResult (threshold, floor));
    EXPECT_EQ (threshold, -36.0f);
}

INSTANTIATE_TEST_SUITE_P (Pending, LearnAcrossARestore, ::testing::Values (
    RestoreCase { "request", Pending::request },
    RestoreCase { "runningCapture", Pending::running },
    RestoreCase { "finishedCapture", Pending::finished }),
    restoreCaseName);

TEST (Learn, ARefusedStateLeavesLearnAsItWas)
{
    LearnHarness h;
    requestLearn (h);
    const char junk[] = "VC2!\x04\0\0\0<a/>";
    h.processor->setStateInformation (junk, (int) sizeof junk);
    EXPECT_TRUE (h.processor->getLearn().isRequested());

    h.processConstant (binSixtyLevel, 563);
    h.processor->setStateInformation (junk, (int) sizeof junk);
    float threshold = 0.0f, floor = 0.0f;
    EXPECT_TRUE (h.processor->takeLearnResult (threshold, floor));
}

// A restore on the host's thread can land while a block is finishing a capture: the result
// that block leaves behind is refused, and the next block clears it away.
TEST (LearnCapture, ACaptureFinishingDuringADiscardIsRefused)
{
    vx03::LearnCapture learn;
    int histogram[vx03::LearnCapture::numBins] {};
    histogram[60] = 300;
    int bins[vx03::LearnCapture::numBins];

    learn.request();
    ASSERT_TRUE (learn.takeRequest());
    learn.start (1000);

    learn.discard();                                  // the host's thread
    EXPECT_TRUE (learn.advance (1000, histogram));    // the block already under way ends it
    EXPECT_FALSE (learn.takeResult (bins));           // the editor's next tick

    EXPECT_FALSE (learn.takeRequest());   // the next block drops what the discard left
    EXPECT_FALSE (learn.hasFinished());
    EXPECT_FALSE (learn.advance (1000, histogram)) << "no capture runs";

    // A request raised after the restore is kept through the discard's clean-up.
    learn.discard();
    learn.request();
    EXPECT_TRUE (learn.takeRequest());
    learn.start (10);
    EXPECT_TRUE (learn.advance (10, histogram));
    ASSERT_TRUE (learn.takeResult (bins));
    EXPECT_EQ (bins[60], 300);
    EXPECT_FALSE (learn.takeResult (bins));
}
