/*
 * Writes the tree's text straight into the encrypting pipe's own buffer, one chunk at a time. The
 * window shows the text writer the pipe's current room and, when asked for more, hands the filled
 * chunk on and moves to the next.
 */
#include "core/format/classic/encrypted_text.h"

#include "core/format/password_list.h"

namespace tarnwick {
namespace {

// The pipe's room as the text's window.
class TPipeWindow final : public TTextWindow {
public:
    explicit TPipeWindow(TCbcEncryptPipe& pipe) : pipe_(pipe) { Take(); }
    void Next() override {
        pipe_.Next();
        Take();
    }
    // Counts from the start of the current room, not of the whole text.
    std::size_t Used() const { return static_cast<std::size_t>(At - pipe_.Room()); }

private:
    void Take() {
        At = pipe_.Room();
        End = At + TCbcEncryptPipe::kChunk;
    }
    TCbcEncryptPipe& pipe_;
};

}  // namespace

void EncryptBaseText(const TNodeTree& tree, int viewMode, std::string_view password, const TCipherSink& sink,
                     std::string_view iv) {
    TCbcEncryptPipe pipe(password, iv, sink);
    TPipeWindow window(pipe);
    WritePasswordText(tree, viewMode, window);
    // The last chunk is rarely full, so the pipe must be told how much of it is text.
    pipe.Finish(window.Used());
}

std::string EncryptBaseText(const TNodeTree& tree, int viewMode, std::string_view password,
                            std::string_view iv) {
    std::string bytes;
    EncryptBaseText(
        tree, viewMode, password, [&bytes](std::string_view part) { bytes.append(part); }, iv);
    return bytes;
}

}  // namespace tarnwick
