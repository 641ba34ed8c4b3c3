// The stream a host hands to setState may give its bytes in pieces: a read is
// allowed to return fewer bytes than asked. The state loads whole either way.
#include "direct_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using kel_vst3_test::Direct;

// A host's stream in memory that gives at most `piece` bytes per read; with
// `sizeable` it also tells its size, as most hosts' streams do.
class PieceStream final : public IBStream, public ISizeableStream {
public:
    PieceStream(std::vector<std::uint8_t> bytes, int32 piece, bool sizeable)
        : bytes_(std::move(bytes)), piece_(piece), sizeable_(sizeable) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        const FUID id = FUID::fromTUID(iid);
        if (id == FUnknown::iid || id == IBStream::iid) {
            *obj = static_cast<IBStream*>(this);
        } else if (sizeable_ && id == ISizeableStream::iid) {
            *obj = static_cast<ISizeableStream*>(this);
        } else {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    // It lives on the test's stack; the count is only kept.
    uint32 PLUGIN_API addRef() override { return ++refs_; }
    uint32 PLUGIN_API release() override { return --refs_; }

    tresult PLUGIN_API read(void* buffer, int32 count, int32* done) override {
        const auto left = static_cast<std::int64_t>(bytes_.size()) - at_;
        const auto n = static_cast<int32>(
            std::max<std::int64_t>(0, std::min<std::int64_t>({count, piece_, left})));
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + at_, static_cast<std::size_t>(n));
        at_ += n;
        if (done != nullptr)
            *done = n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 count, int32* done) override {
        const auto* from = static_cast<const std::uint8_t*>(buffer);
        const auto end = static_cast<std::size_t>(at_) + static_cast<std::size_t>(count);
        if (bytes_.size() < end)
            bytes_.resize(end);
        std::copy(from, from + count, bytes_.begin() + at_);
        at_ += count;
        if (done != nullptr)
            *done = count;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        const int64 base = mode == kIBSeekCur   ? at_
                           : mode == kIBSeekEnd ? static_cast<int64>(bytes_.size())
                                                : 0;
        if (base + pos < 0 || base + pos > static_cast<int64>(bytes_.size()))
            return kInvalidArgument;
        at_ = base + pos;
        if (result != nullptr)
            *result = at_;
        return kResultTrue;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        *pos = at_;
        return kResultTrue;
    }
    tresult PLUGIN_API getStreamSize(int64& size) override {
        size = static_cast<int64>(bytes_.size());
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize(int64 size) override {
        bytes_.resize(static_cast<std::size_t>(size));
        return kResultOk;
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    int32 piece_;
    bool sizeable_;
    int64 at_ = 0;
    uint32 refs_ = 1;
};

TEST_F(Direct, AStateHandedOverInPiecesLoadsWhole) {
    constexpr int32 whole = 1 << 30;
    PieceStream saved({}, whole, true);
    ASSERT_EQ(component->getState(&saved), kResultOk);
    // The framework's trailer ends what it saves: the earlier layout setting
    // Tempo to 165 goes before it, as a host may hold it.
    const std::string mark = "JUCEPrivateData";
    const std::vector<std::uint8_t>& b = saved.bytes();
    ASSERT_GT(b.size(), 31u);
    ASSERT_EQ(std::string(b.end() - 15, b.end()), mark);
    std::uint64_t private_size = 0;
    std::memcpy(&private_size, b.data() + b.size() - 23, 8);
    ASSERT_LE(private_size, b.size() - 31);
    const std::string doc = R"({"params":{"tempo":{"i32":165}},"fields":{},"version":"1.1.0"})";
    const std::string text =
        doc + std::string(b.end() - 31 - static_cast<std::ptrdiff_t>(private_size), b.end());
    const std::vector<std::uint8_t> blob(text.begin(), text.end());

    constexpr ParamID tempo = 5;
    const double tempo_165 = (165.0 - 30.0) / 270.0;
    struct Case {
        int32 piece;
        bool sizeable;
    };
    for (const Case c :
         {Case{whole, true}, Case{1, true}, Case{7, true}, Case{64, true}, Case{7, false}}) {
        const std::string what =
            std::to_string(c.piece) + " bytes a read" + (c.sizeable ? "" : ", no size told");
        PieceStream back_to_default(b, whole, true);
        ASSERT_EQ(component->setState(&back_to_default), kResultTrue) << what;
        // As a host does after setState: the controller takes the values then.
        controller->setComponentState(&back_to_default);
        ASSERT_NE(controller->getParamNormalized(tempo), tempo_165) << what;

        PieceStream stream(blob, c.piece, c.sizeable);
        EXPECT_EQ(component->setState(&stream), kResultTrue) << what;
        controller->setComponentState(&stream);
        EXPECT_NEAR(controller->getParamNormalized(tempo), tempo_165, 1e-9) << what;
    }
}

} // namespace
