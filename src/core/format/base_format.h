#pragma once
// The boundary between an open base and the bytes of its file: a format probes bytes, derives the key of
// a password, decodes bytes into a tree and encodes a tree back. Callers never see a format's text or
// cipher; what a format keeps between reading and saving (salt, parameters, key) is its state.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/node_tree.h"
#include "core/security/locked_text.h"
#include "core/security/wiped_string.h"

namespace tarnwick {

// Why a base could not be opened or saved. The formats report the first three; the open base adds the
// ones that come from the file system and the base's lock.
enum class TBaseError {
    None,
    WrongPassword,  // the password is wrong, or the bytes are no base of this format (or were changed)
    Damaged,        // the password fits, but the records cannot be built (a bad number or date)
    TooDeep,        // the password fits, but the records nest deeper than kMaxNodeLevel: Reason says where
    UnsupportedVersion,  // a newer version of the program wrote the file
    FileError,           // the file cannot be read or written: Reason holds the system's text
    Busy,                // another program holds the base's lock
    LockFailed,          // the base's lock file cannot be made: Reason holds the system's text
};

struct TDecoded {
    TBaseError Error = TBaseError::None;
    std::string Reason;          // what went wrong, for a log or the command line; empty on success
    std::vector<int> ViewModes;  // the number of every view-mode line, in the order of the text
    explicit operator bool() const { return Error == TBaseError::None; }
    // The view mode the base is in: the last one it names, if it names one.
    std::optional<int> ViewMode() const {
        std::optional<int> last;
        for (int mode : ViewModes) last = mode;
        return last;
    }
};

// What a format keeps of an open base: the key and what it was made with. Each format wipes its own
// and keeps it out of swap.
class TFormatState {
public:
    virtual ~TFormatState() = default;
};

struct TKeyResult {
    TBaseError Error = TBaseError::None;
    std::string Reason;
    std::unique_ptr<TFormatState> State;  // set exactly when Error is None
};

class TBaseFormat {
public:
    virtual ~TBaseFormat() = default;
    // "classic" or "strong": for the command line and the status bar.
    virtual std::string_view Name() const = 0;
    // Whether making a key takes long (a key derivation): then callers with a window run NewState,
    // ReadState and VerifyPassword off the window's thread.
    virtual bool DerivesKey() const = 0;
    // Whether bytes could be a file of this format, judged without the password.
    virtual bool Probe(std::string_view bytes) const = 0;
    // The longest master password the format takes, in bytes.
    virtual std::size_t MaxPasswordBytes() const = 0;
    // Why password cannot be a master password of this format, as a sentence; empty when it can.
    virtual std::string RefusePassword(std::string_view password) const = 0;
    // A state for a new base or a new password: a new salt. Throws EKeyError for a refused password.
    // May take a second (a key derivation): callers with a window run it off the window's thread.
    virtual std::unique_ptr<TFormatState> NewState(std::string_view password) const = 0;
    // The state that reads bytes under password, with the salt and parameters the bytes name. Slow as
    // NewState. A wrong password may only show in Decode.
    virtual TKeyResult ReadState(std::string_view bytes, std::string_view password) const = 0;
    // Whether password is the one the state was made from. Slow as NewState.
    virtual bool VerifyPassword(const TFormatState& state, std::string_view password) const = 0;
    // The base text that bytes hold (lines ended by CR LF), decrypted under the state's key. bytes is
    // taken and the text made where the cipher text was, so a buffer locked before the call holds it.
    // On refusal text holds nothing.
    virtual TDecoded DecodeText(std::string bytes, const TFormatState& state, TWipedString& text) const = 0;
    // The file's bytes for a base text. No key derivation.
    virtual std::string EncodeText(std::string_view text, const TFormatState& state) const = 0;
    // The bytes of a base with no records.
    virtual std::string EmptyBase(const TFormatState& state) const = 0;

    // DecodeText, then the tree is cleared and rebuilt: a root named "\"baseName\"" over the records.
    // Nothing decrypted outlives the call unwiped. A wrong password leaves the tree untouched; Damaged
    // leaves what was built so far (wipe it). beforeBuild, when given, is called once the password is
    // proven, just before the tree is first touched (a view over the tree resets there).
    TDecoded Decode(std::string bytes, const TFormatState& state, const std::string& baseName,
                    TNodeTree& tree, const std::function<void()>& beforeBuild = {}) const;
    // The file's bytes for the tree (its root's children) and the view mode: EncodeText of the tree's
    // text unless the format makes them more directly. No key derivation.
    virtual std::string Encode(const TNodeTree& tree, int viewMode, const TFormatState& state) const;
    // Encode's bytes handed to sink in order, part by part as they are made, so a caller can write
    // them while the rest is still being made. What sink throws is passed on.
    using TBytesSink = std::function<void(std::string_view bytes)>;
    virtual void EncodeTo(const TNodeTree& tree, int viewMode, const TFormatState& state,
                          const TBytesSink& sink) const;
};

// Blowfish-CBC of the tagged text, no header: what every base was until now, and the default.
const TBaseFormat& ClassicFormat();
// Argon2id and XChaCha20-Poly1305 behind a header.
const TBaseFormat& StrongFormat();
// The format named name ("classic", "strong"); nullptr for any other name.
const TBaseFormat* FormatNamed(std::string_view name);
// The formats that may have written bytes, in the order to try them. The classic format has no header
// and accepts any bytes, so it is always there, last: a classic file that happens to start like another
// format's still opens.
std::vector<const TBaseFormat*> FormatsFor(std::string_view bytes);
// The format bytes are in, as far as the bytes alone tell (the first of FormatsFor).
const TBaseFormat& FormatFor(std::string_view bytes);

// Reads bytes under password: the first format of FormatsFor whose key opens them. slow runs the key
// derivations (the caller's thread when not given). The error is the first format's, unless one opened.
using TSlowRunner = std::function<void(const std::function<void()>&)>;
struct TDecodedBase {
    TDecoded Decoded;
    const TBaseFormat* Format = nullptr;  // the format that opened the bytes
    std::unique_ptr<TFormatState> State;  // its state: set on success
};
TDecodedBase DecodeBase(std::string bytes, std::string_view password, const std::string& baseName,
                        TNodeTree& tree, const std::function<void()>& beforeBuild = {},
                        const TSlowRunner& slow = {});
// DecodeBase without building a tree: the base text, as stored, in text's buffer, locked before any
// format decrypts into it.
TDecodedBase DecodeBaseText(std::string bytes, std::string_view password, TLockedText& text,
                            const TSlowRunner& slow = {});

// Runs work through slow, or here when slow is empty.
void RunSlow(const TSlowRunner& slow, const std::function<void()>& work);

}  // namespace tarnwick
