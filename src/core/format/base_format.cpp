/*
 * Opens base bytes by trying the formats whose Probe accepts them, and turns a tree back into
 * bytes. DecodeBase and DecodeBaseText share DecodeWithFormats, which reads a key state for each
 * candidate and then decodes until one format proves the password. They differ in the decode step:
 * one builds the tree, the other leaves the text in the caller's buffer. Encode runs the other
 * way, from tree to lines to one joined text to EncodeText.
 */
#include "core/format/base_format.h"

#include <exception>

#include "core/format/base_text.h"
#include "core/format/password_list.h"
#include "core/security/process_hardening.h"

namespace tarnwick {
namespace {

// Every format, classic last: it takes any bytes.
std::vector<const TBaseFormat*> AllFormats() {
    return {&StrongFormat(), &ClassicFormat()};
}

using TDecodeStep = std::function<TDecoded(const TBaseFormat&, std::string, const TFormatState&)>;

TDecodedBase DecodeWithFormats(std::string bytes, std::string_view password, const TSlowRunner& slow,
                               const TDecodeStep& decode) {
    const std::vector<const TBaseFormat*> formats = FormatsFor(bytes);
    // keys[i] belongs to formats[i]; both loops below rely on the shared index.
    std::vector<TKeyResult> keys(formats.size());
    bool derives = false;
    for (const TBaseFormat* format : formats) derives = derives || format->DerivesKey();
    // One deriving format is enough to send all key work through slow. The work fills locals by
    // reference and keys is read right after, so slow must not return before the work is done.
    // Decoding then runs on the calling thread.
    RunSlow(derives ? slow : TSlowRunner(), [&] {
        for (std::size_t i = 0; i < formats.size(); ++i) keys[i] = formats[i]->ReadState(bytes, password);
    });
    TDecodedBase result;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        TDecoded decoded;
        if (keys[i].Error != TBaseError::None) {
            decoded = {keys[i].Error, keys[i].Reason, {}};
        } else {
            const bool last = i + 1 == formats.size();
            // Each format but the last gets a copy, since a later one may still need the bytes;
            // the last takes the original, which saves a copy of a large base.
            decoded = decode(*formats[i], last ? std::move(bytes) : bytes, *keys[i].State);
        }
        // The first format's outcome stands unless a later one proves the password: if strong and
        // classic both refuse, the strong format's error is reported. Format is then set too, but
        // State stays null.
        if (i == 0) {
            result.Decoded = decoded;
            result.Format = formats[i];
        }
        // A built tree (whole or in part) means the password was proven: no other format is tried.
        if (decoded || decoded.Error == TBaseError::Damaged || decoded.Error == TBaseError::TooDeep) {
            result.Decoded = std::move(decoded);
            result.Format = formats[i];
            // A damaged or too deep base names its format but hands over no state.
            if (result.Decoded) result.State = std::move(keys[i].State);
            break;
        }
    }
    return result;
}

}  // namespace

void RunSlow(const TSlowRunner& slow, const std::function<void()>& work) {
    // Calling an empty std::function throws, so the work then runs directly.
    if (slow)
        slow(work);
    else
        work();
}

TDecoded TBaseFormat::Decode(std::string bytes, const TFormatState& state, const std::string& baseName,
                             TNodeTree& tree, const std::function<void()>& beforeBuild) const {
    // Out of swap before it holds any plain text: the text is made where the cipher text lies.
    TLockedText text;
    text.Take(std::move(bytes));
    TDecoded decoded = DecodeText(std::move(text.Text().Str()), state, text.Text());
    // A refusal returns before beforeBuild and LoadPasswords, so the tree keeps its nodes.
    if (!decoded) return decoded;
    if (beforeBuild) beforeBuild();
    try {
        // The text read so far goes as the tree grows, so the two are never resident whole together.
        LoadPasswords(
            text.View(), baseName, tree, [&decoded](int mode) { decoded.ViewModes.push_back(mode); }, nullptr,
            [&text](std::size_t read) { text.Release(read); });
    } catch (const ENestedTooDeep& error) {
        // Here and below a fresh result is returned, so view modes gathered before the failure are
        // dropped.
        return {TBaseError::TooDeep, error.what(), {}};
    } catch (const std::exception& error) {
        return {TBaseError::Damaged, error.what(), {}};
    }
    return decoded;
}

std::string TBaseFormat::Encode(const TNodeTree& tree, int viewMode, const TFormatState& state) const {
    TStringList lines = SavePasswords(tree, viewMode);
    TWipedString plain(JoinLines(lines));
    // The lines are a second plain copy of the base and are wiped as soon as the joined text
    // exists.
    WipeStrings(lines);
    // Covers the whole capacity, not just the used size. plain must not grow while locked holds
    // its address; being declared later, locked is destroyed first.
    const TLockedMemory locked(plain.Str().data(), plain.Str().capacity());
    return EncodeText(plain.View(), state);
}

void TBaseFormat::EncodeTo(const TNodeTree& tree, int viewMode, const TFormatState& state,
                           const TBytesSink& sink) const {
    // By default the sink gets everything in one call; a format that can produce parts overrides
    // this.
    sink(Encode(tree, viewMode, state));
}

const TBaseFormat* FormatNamed(std::string_view name) {
    for (const TBaseFormat* format : AllFormats())
        if (format->Name() == name) return format;
    return nullptr;
}

std::vector<const TBaseFormat*> FormatsFor(std::string_view bytes) {
    std::vector<const TBaseFormat*> formats;
    for (const TBaseFormat* format : AllFormats())
        if (format->Probe(bytes)) formats.push_back(format);
    return formats;
}

const TBaseFormat& FormatFor(std::string_view bytes) {
    // front() needs a non-empty list, which holds because the classic format accepts any bytes.
    return *FormatsFor(bytes).front();
}

TDecodedBase DecodeBase(std::string bytes, std::string_view password, const std::string& baseName,
                        TNodeTree& tree, const std::function<void()>& beforeBuild, const TSlowRunner& slow) {
    return DecodeWithFormats(std::move(bytes), password, slow,
                             [&](const TBaseFormat& format, std::string data, const TFormatState& state) {
                                 return format.Decode(std::move(data), state, baseName, tree, beforeBuild);
                             });
}

TDecodedBase DecodeBaseText(std::string bytes, std::string_view password, TLockedText& text,
                            const TSlowRunner& slow) {
    return DecodeWithFormats(std::move(bytes), password, slow,
                             [&](const TBaseFormat& format, std::string data, const TFormatState& state) {
                                 // Out of swap before it holds any plain text: made where the bytes lie.
                                 text.Take(std::move(data));
                                 return format.DecodeText(std::move(text.Text().Str()), state, text.Text());
                             });
}

}  // namespace tarnwick
