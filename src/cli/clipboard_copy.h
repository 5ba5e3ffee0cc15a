#pragma once
// The desktop's clipboard for tarnwick-cli, through wl-copy (Wayland) or xclip (X11). A copied secret
// is taken off again after a delay by a small background process, unless something else was copied
// meanwhile, so the command itself returns at once.
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::cli {

class TClipboardClearer {
public:
    // Chooses the tool and starts the background process. Call before anything secret is read: the
    // process is a copy of this one, and must hold nothing but what Copy later hands it. Throws
    // std::runtime_error when neither tool can be used.
    static std::unique_ptr<TClipboardClearer> Start(int seconds);
    ~TClipboardClearer();  // without a Copy the background process ends at once
    TClipboardClearer(const TClipboardClearer&) = delete;
    TClipboardClearer& operator=(const TClipboardClearer&) = delete;

    // Puts text on the clipboard and tells the background process what to take off: a keyed hash of it,
    // never the text. Throws std::runtime_error when the tool fails.
    void Copy(std::string_view text);
    const std::string& Tool() const { return tool_; }

private:
    TClipboardClearer() = default;
    std::string tool_;       // "wl-copy" or "xclip"
    std::string copyPath_;   // the tool that copies
    std::string pastePath_;  // the tool that reads the clipboard back
    int pipe_ = -1;          // to the background process
};

// The window's clipboard delay, from its settings file (ClipboardClearSeconds); 10 when it is unset.
int ClipboardClearSeconds();

}  // namespace tarnwick::cli
