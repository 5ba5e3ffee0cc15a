/*
 * Turns base lines into encrypted bytes and back. BaseBytes makes a new state from the password,
 * joins the lines and encodes them, and WriteBase stores the result. Reading takes no format
 * argument: ReadBase reports the one it found, and Opens keeps only the verdict.
 */
#include "common/base_files.h"

#include "core/format/base_text.h"
#include "core/format/strong_format.h"
#include "core/session/open_base.h"
#include "core/storage/file_io.h"

namespace tarnwick::testing {

const TBaseFormat& CheapStrongFormat() {
    // Built on the first call and kept, so the pointers EveryFormat hands out stay valid.
    static const std::unique_ptr<TBaseFormat> format = MakeStrongFormat({1, kStrongMinMemoryKiB});
    return *format;
}

std::vector<const TBaseFormat*> EveryFormat() {
    return {&ClassicFormat(), &CheapStrongFormat()};
}

std::string BaseBytes(const TStringList& lines, std::string_view password, const TBaseFormat& format) {
    const std::unique_ptr<TFormatState> state = format.NewState(password);
    const TWipedString text(JoinLines(lines));  // the secret scans look at every block freed
    return format.EncodeText(text.View(), *state);
}

void WriteBase(const std::filesystem::path& file, const TStringList& lines, std::string_view password,
               const TBaseFormat& format) {
    // BaseBytes finishes before WriteFileAtomic is entered, so a refused password throws with the
    // file untouched.
    WriteFileAtomic(file, BaseBytes(lines, password, format));
}

TDecodedBase ReadBase(const std::filesystem::path& file, std::string_view password, TStringList& lines) {
    TLockedText text;
    TDecodedBase read = TOpenBase::ReadText(file, password, text);
    lines = read.Decoded ? SplitLines(text.View()) : TStringList();
    return read;
}

bool Opens(const std::filesystem::path& file, std::string_view password) {
    TStringList lines;
    return static_cast<bool>(ReadBase(file, password, lines).Decoded);
}

}  // namespace tarnwick::testing
