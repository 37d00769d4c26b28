// Debian's dispatcher finds the runtime loaded from our folder, and only for software requests.
#include "SdkSession.h"

#include <gtest/gtest.h>

namespace mfxsw_test {
namespace {

// One implementation request. reachesRuntime says whether MFXInitEx should get a session from this
// runtime, and refusal is the status expected otherwise.
struct ImplCase {
    mfxIMPL requested;
    bool reachesRuntime;
    mfxStatus refusal;  // MFXInitEx's answer when the request does not reach the runtime
};

class DispatcherTest : public ::testing::TestWithParam<ImplCase> {};

TEST_P(DispatcherTest, SoftwareRequestsReachTheRuntimeAndHardwareRequestsFail) {
    SdkSession session(GetParam().requested);
    if (!GetParam().reachesRuntime) {
        EXPECT_EQ(session.InitStatus(), GetParam().refusal);
        // A refused request must leave no half-built session in the wrapper.
        EXPECT_EQ(session.get(), nullptr) << "no session is left behind";
        return;
    }
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    mfxIMPL impl = 0;
    ASSERT_EQ(MFXQueryIMPL(session, &impl), MFX_ERR_NONE);
    // Whatever was requested, the runtime reports itself as software.
    EXPECT_EQ(impl, MFX_IMPL_SOFTWARE);
    mfxVersion version{};
    ASSERT_EQ(MFXQueryVersion(session, &version), MFX_ERR_NONE);
    // The runtime must report API version 1.35.
    EXPECT_EQ(version.Major, 1);
    EXPECT_EQ(version.Minor, 35);
}

INSTANTIATE_TEST_SUITE_P(Implementations, DispatcherTest,
                         ::testing::Values(ImplCase{MFX_IMPL_AUTO_ANY, true, MFX_ERR_NONE},
                                           ImplCase{MFX_IMPL_SOFTWARE, true, MFX_ERR_NONE},
                                           ImplCase{MFX_IMPL_HARDWARE_ANY, false, MFX_ERR_UNSUPPORTED},
                                           ImplCase{MFX_IMPL_HARDWARE, false, MFX_ERR_UNSUPPORTED}));

// A session opens normally, but encoder and VPP Init are refused even for a codec the decoder
// supports.
TEST(DispatcherApiTest, ComponentsOtherThanDecodeAreUnsupported) {
    SdkSession session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    mfxVideoParam par{};
    par.mfx.CodecId = MFX_CODEC_AVC;
    EXPECT_EQ(MFXVideoENCODE_Init(session, &par), MFX_ERR_UNSUPPORTED);
    EXPECT_EQ(MFXVideoVPP_Init(session, &par), MFX_ERR_UNSUPPORTED);
}

// GetHandle fails before any SetHandle. A second SetHandle of the same type is refused, and the
// first pointer stays the one returned.
TEST(DispatcherApiTest, HandlesAreKeptOncePerType) {
    SdkSession session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    int display = 0;
    mfxHDL got = nullptr;
    EXPECT_EQ(MFXVideoCORE_GetHandle(session, MFX_HANDLE_VA_DISPLAY, &got), MFX_ERR_NOT_FOUND);
    EXPECT_EQ(MFXVideoCORE_SetHandle(session, MFX_HANDLE_VA_DISPLAY, &display), MFX_ERR_NONE);
    EXPECT_EQ(MFXVideoCORE_SetHandle(session, MFX_HANDLE_VA_DISPLAY, &display),
              MFX_ERR_UNDEFINED_BEHAVIOR);
    ASSERT_EQ(MFXVideoCORE_GetHandle(session, MFX_HANDLE_VA_DISPLAY, &got), MFX_ERR_NONE);
    EXPECT_EQ(got, &display);
}

TEST(DispatcherApiTest, SessionsJoinAndDisjoin) {
    SdkSession parent, child;
    ASSERT_EQ(parent.InitStatus(), MFX_ERR_NONE);
    ASSERT_EQ(child.InitStatus(), MFX_ERR_NONE);
    EXPECT_EQ(MFXJoinSession(parent, child), MFX_ERR_NONE);
    EXPECT_EQ(MFXDisjoinSession(child), MFX_ERR_NONE);
    // A session that is no longer joined cannot be disjoined again.
    EXPECT_EQ(MFXDisjoinSession(child), MFX_ERR_UNDEFINED_BEHAVIOR);
}

TEST(DispatcherApiTest, SyncOperationKnowsOnlyItsOwnSyncPoints) {
    SdkSession session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    EXPECT_EQ(MFXVideoCORE_SyncOperation(session, nullptr, 1000), MFX_ERR_NULL_PTR);
    int unknown = 0;
    // An address the session never issued as a sync point is reported as not found rather than
    // waited on.
    EXPECT_EQ(MFXVideoCORE_SyncOperation(session, reinterpret_cast<mfxSyncPoint>(&unknown), 1000),
              MFX_ERR_NOT_FOUND);
}

}  // namespace
}  // namespace mfxsw_test
