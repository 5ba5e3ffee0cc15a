// The strong base reader: the header check, the key derivation it allows and the sealed text. A first
// byte chooses: the input as a whole file, or the input as a text sealed here and then left intact,
// cut or with one byte changed.
#include <memory>
#include <string>

#include "core/format/strong_format.h"
#include "fuzz_support.h"

using namespace tarnwick;
using fuzz::Check;

namespace {

constexpr std::string_view kPassword = "fuzz password";
// A file's header may ask for up to 1 GiB; the fuzzer derives keys only for what costs little.
constexpr TStrongCost kCheap{1, 8};

const TBaseFormat& Cheap() {
    static const std::unique_ptr<TBaseFormat> format = MakeStrongFormat(kCheap);
    return *format;
}

const TFormatState& CheapKey() {
    static const std::unique_ptr<TFormatState> key = Cheap().NewState(kPassword);
    return *key;
}

void CheckFile(const std::string& bytes, const std::string* intactText) {
    TBaseError error = TBaseError::None;
    std::string reason;
    const auto header = ReadStrongHeader(bytes, error, reason);
    Check(header.has_value() == (error == TBaseError::None),
          "a header is read exactly when no error is told");
    Check(header.has_value() || !reason.empty(), "a refused header says why");
    if (!header) {
        Check(StrongFormat().ReadState(bytes, kPassword).Error == error,
              "the format refuses as its header does");
        return;
    }
    Check(header->Cost.Passes >= 1 && header->Cost.Passes <= kStrongMaxPasses &&
              header->Cost.MemoryKiB >= kStrongMinMemoryKiB && header->Cost.MemoryKiB <= kStrongMaxMemoryKiB,
          "a header read holds a cost in range");
    if (header->Cost.Passes > 2 || header->Cost.MemoryKiB > 64) return;
    const TKeyResult key = StrongFormat().ReadState(bytes, kPassword);
    Check(key.State != nullptr, "a header in range gives a key");
    TWipedString text;
    const TDecoded decoded = StrongFormat().DecodeText(bytes, *key.State, text);
    if (intactText) {
        Check(bool(decoded) && text.View() == *intactText, "an intact file opens as its text");
    } else if (decoded) {
        // Only a file sealed under this password opens: sealing its text again opens the same.
        const std::string again = StrongFormat().EncodeText(text.View(), *key.State);
        TWipedString second;
        Check(bool(StrongFormat().DecodeText(again, *key.State, second)) && second.View() == text.View(),
              "a text read seals and reads back");
    } else {
        Check(text.empty(), "a refused file leaves no text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TByteReader reader(data, size);
    const std::uint8_t how = reader.Byte();
    if (how % 4 == 0) {
        CheckFile(std::string(reader.Rest()), nullptr);
        return 0;
    }
    const std::uint8_t cut = reader.Byte();
    const std::uint8_t at = reader.Byte();
    const std::string text(reader.Rest());
    std::string file = Cheap().EncodeText(text, CheapKey());
    if (how % 4 == 1) return CheckFile(file, &text), 0;
    if (how % 4 == 2)
        file.resize(file.size() - (cut % file.size()) - 1);
    else
        file[at % file.size()] ^= static_cast<char>(cut | 1);
    TWipedString read;
    Check(!StrongFormat().DecodeText(file, CheapKey(), read), "a cut or changed file is refused");
    CheckFile(file, nullptr);
    return 0;
}
