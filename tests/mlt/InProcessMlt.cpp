/*
 * Starts MLT once per process, on a temporary folder of links to three system modules, then loads
 * this build's module and registers it by calling its mlt_register. Get's function-local static
 * runs the constructor on the first call and the destructor when the process ends. Render and
 * Properties each parse a profile from text and ask MLT's "loader" service for producers. The
 * deleters below close every profile, playlist, producer and frame when it leaves scope, early
 * returns included.
 */
#include "InProcessMlt.h"

#include <dlfcn.h>
#include <framework/mlt.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace qivo_mlt_test {
namespace {

// Each deleter hands its object to the matching MLT close call, so a unique_ptr releases it
// however the function is left.
struct ProfileClose {
    void operator()(mlt_profile profile) const { mlt_profile_close(profile); }
};
struct PlaylistClose {
    void operator()(mlt_playlist playlist) const { mlt_playlist_close(playlist); }
};
struct ProducerClose {
    void operator()(mlt_producer producer) const { mlt_producer_close(producer); }
};
struct FrameClose {
    void operator()(mlt_frame frame) const { mlt_frame_close(frame); }
};
using Profile = std::unique_ptr<mlt_profile_s, ProfileClose>;
using Playlist = std::unique_ptr<mlt_playlist_s, PlaylistClose>;
using Producer = std::unique_ptr<mlt_producer_s, ProducerClose>;
using Frame = std::unique_ptr<mlt_frame_s, FrameClose>;

// A null result becomes an exception that carries the refused text, so the caller sees which
// profile MLT would not take.
Profile LoadProfile(const std::string& text) {
    Profile profile(mlt_profile_load_string(text.c_str()));
    if (!profile) throw std::runtime_error("MLT takes no profile of\n" + text);
    return profile;
}

}  // namespace

InProcessMlt& InProcessMlt::Get() {
    static InProcessMlt mlt;
    return mlt;
}

InProcessMlt::InProcessMlt() {
    // Only what the loader and a playlist need, so that no other module's start-up runs here:
    // core, avformat, and xine, whose deinterlacer the loader prefers (avformat's, its fallback,
    // would take every picture through 4:2:2 even when it deinterlaces nothing).
    char folder[] = "/tmp/qivo_mlt_modules_XXXXXX";
    // mkdtemp writes the created name into folder in place; modules_ keeps it for the destructor's
    // removal.
    if (!::mkdtemp(folder)) throw std::runtime_error("no folder for MLT's modules");
    modules_ = folder;
    for (const char* name : {"libmltcore.so", "libmltavformat.so", "libmltxine.so"}) {
        const std::string target = std::string(QIVO_MLT_SYSTEM_MODULES) + "/" + name;
        if (::symlink(target.c_str(), (modules_ + "/" + name).c_str()) != 0) {
            throw std::runtime_error("cannot link " + target);
        }
    }
#ifdef __SANITIZE_ADDRESS__
    // MLT's start-up leaves about 110 KB in 700 blocks it never frees (its repository and the
    // modules it loads), whoever's producers run later; those blocks are not ours to report.
    __lsan_disable();
#endif
    mlt_repository started = mlt_factory_init(modules_.c_str());
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
    if (!started) throw std::runtime_error("MLT does not start");
    // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's message
    // rather than at the first call.
    module_ = ::dlopen(QIVO_MLT_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module_) throw std::runtime_error(std::string("cannot load the module: ") + ::dlerror());
    auto registration = reinterpret_cast<void (*)(mlt_repository)>(::dlsym(module_, "mlt_register"));
    if (!registration) throw std::runtime_error("the module has no mlt_register");
    // This has to follow mlt_factory_init, because the repository exists only once MLT has
    // started; it adds the module's services where the loader looks for them.
    registration(mlt_factory_repository());
}

InProcessMlt::~InProcessMlt() {
    // The factory is closed before dlclose, while the module's code is still mapped for anything
    // MLT releases.
    mlt_factory_close();
    if (module_) ::dlclose(module_);
    std::system(("rm -rf '" + modules_ + "'").c_str());
}

std::vector<std::string> InProcessMlt::Render(const std::string& profileText, const std::vector<Cut>& cuts,
                                              const std::string& consumer) {
    const Profile profile = LoadProfile(profileText);
    const Playlist playlist(mlt_playlist_new(profile.get()));
    for (const Cut& cut : cuts) {
        const Producer producer(mlt_factory_producer(profile.get(), "loader", cut.resource.c_str()));
        if (!producer) {
            ADD_FAILURE() << "MLT's loader makes no producer of " << cut.resource;
            return {};
        }
        // A negative in appends the whole clip; otherwise MLT's in and out are both inclusive, so
        // in=3, out=6 gives four frames.
        if (cut.in < 0) {
            mlt_playlist_append(playlist.get(), producer.get());
        } else {
            mlt_playlist_append_io(playlist.get(), producer.get(), cut.in, cut.out);
        }
    }
    mlt_producer track = mlt_playlist_producer(playlist.get());
    const int width = profile->width, height = profile->height;
    std::vector<std::string> pictures;
    for (mlt_position position = 0; position < mlt_producer_get_playtime(track); ++position) {
        // The playlist hands out the frame at its current position, so each position is sought
        // before it is asked for.
        mlt_producer_seek(track, position);
        mlt_frame made = nullptr;
        mlt_service_get_frame(MLT_PRODUCER_SERVICE(track), &made, 0);
        const Frame frame(made);
        // The consumer's settings go onto the frame before the picture is asked for, so the
        // producer sees them when it makes the picture.
        if (frame && !consumer.empty()) mlt_properties_parse(MLT_FRAME_PROPERTIES(frame.get()), consumer.c_str());
        // format, w and h carry the request in and come back as what MLT delivered; the checks
        // below compare the two.
        mlt_image_format format = mlt_image_yuv420p;
        int w = width, h = height;
        std::uint8_t* image = nullptr;
        if (!frame || mlt_frame_get_image(frame.get(), &image, &format, &w, &h, 0) != 0 || !image) {
            ADD_FAILURE() << "no picture at position " << position;
            return pictures;
        }
        EXPECT_EQ(format, mlt_image_yuv420p);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        // In planar 4:2:0, a full-size luma plane plus two quarter-size chroma planes makes
        // w*h*3/2 bytes; 64x48 gives 4608. The bytes are copied before the frame, which owns them,
        // is closed.
        pictures.emplace_back(reinterpret_cast<const char*>(image), static_cast<std::size_t>(w) * h * 3 / 2);
    }
    return pictures;
}

std::map<std::string, std::string> InProcessMlt::Properties(const std::string& profileText, const std::string& resource,
                                                            const std::vector<std::string>& names) {
    const Profile profile = LoadProfile(profileText);
    const Producer producer(mlt_factory_producer(profile.get(), "loader", resource.c_str()));
    std::map<std::string, std::string> values;
    if (!producer) return values;
    for (const std::string& name : names) {
        const char* value = mlt_properties_get(MLT_PRODUCER_PROPERTIES(producer.get()), name.c_str());
        // "(none)" marks a property the producer lacks, so it can be told apart from one set to an
        // empty value.
        values[name] = value ? value : "(none)";
    }
    return values;
}

}  // namespace qivo_mlt_test
