#pragma once
// The boundary between an open base and the bytes of its file: a format probes bytes, decodes them
// under a password into a tree, and encodes a tree back. Callers never see a format's text or cipher.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/node_tree.h"

namespace tarnwick {

// Why a base could not be opened or saved. The formats report the first three; the open base adds the
// ones that come from the file system and the base's lock.
enum class TBaseError {
    None,
    WrongPassword,  // the password is wrong, or the bytes are no base of this format
    Damaged,        // the password fits, but the records cannot be built (a bad number or date)
    TooDeep,        // the password fits, but the records nest deeper than kMaxNodeLevel: Reason says where
    FileError,      // the file cannot be read or written: Reason holds the system's text
    Busy,           // another program holds the base's lock
    LockFailed,     // the base's lock file cannot be made: Reason holds the system's text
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

class TBaseFormat {
public:
    virtual ~TBaseFormat() = default;
    virtual std::string_view Name() const = 0;
    // Whether bytes could be a file of this format, judged without the password.
    virtual bool Probe(std::string_view bytes) const = 0;
    // The tree is cleared and rebuilt: a root named "\"baseName\"" over the records. bytes is taken,
    // so the plain text can be made where the cipher text was; nothing decrypted outlives the call
    // unwiped. A wrong password leaves the tree untouched; Damaged leaves what was built so far
    // (wipe it). beforeBuild, when given, is called once the password is proven, just before the tree
    // is first touched (a view over the tree resets there).
    virtual TDecoded Decode(std::string bytes, std::string_view password, const std::string& baseName,
                            TNodeTree& tree, const std::function<void()>& beforeBuild = {}) const = 0;
    // The file's bytes for the tree (its root's children) and the view mode. Throws EKeyError for a
    // password the cipher refuses.
    virtual std::string Encode(const TNodeTree& tree, int viewMode, std::string_view password) const = 0;
};

// The one format of today: Blowfish-CBC of the tagged text, no header.
const TBaseFormat& ClassicFormat();
// The format that reads bytes: the first whose probe accepts them. The classic format has no header
// and accepts any bytes, so it is tried last.
const TBaseFormat& FormatFor(std::string_view bytes);

}  // namespace tarnwick
