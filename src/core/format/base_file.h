#pragma once
// A base file is the Blowfish-CBC ciphertext of the base text, lines ended by CR LF. No header.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/model/pass_node.h"
#include "core/security/wiped_string.h"

namespace tarnwick {

// IV text of every base file; part of the file format.
inline constexpr std::string_view CipherIV = "Morvalent47Quire";

// Encrypts the lines and replaces the file atomically. Throws EKeyError for a password the cipher
// refuses (the file is then untouched) and EFileError when the file cannot be written.
void FinalSavePasswords(const std::filesystem::path& file, const TStringList& passList,
                        std::string_view password, std::string_view iv = CipherIV);

struct TReadResult {
    bool Accepted = false;
    std::string Reason;  // why it was refused: a key, file or decryption error, or "not a password list"
};

// Reads and decrypts the file into text, without splitting it into lines. Accepted as ReadBaseFile
// accepts. Opening a base goes through TOpenBase; this is for tools and checks of the file itself.
TReadResult ReadBaseText(const std::filesystem::path& file, std::string_view password, TWipedString& text,
                         std::string_view iv = CipherIV);

// Reads and decrypts the file into passList. Accepted when the text passes PassListCorrect or the file
// is empty. passList holds whatever was decrypted, also on refusal.
TReadResult ReadBaseFile(const std::filesystem::path& file, std::string_view password, TStringList& passList,
                         std::string_view iv = CipherIV);

// True when at least one line is "/folder" with 3+ words, "/item" with exactly 3 or
// "/optionviewmode" with exactly 2 (first word in any case).
bool PassListCorrect(const TStringList& passList);
// PassListCorrect of the text's lines (split as SplitLines splits).
bool TextLooksLikePassList(std::string_view text);

// The file's text: every line followed by CR LF.
std::string JoinLines(const TStringList& lines);
// Split at CR LF, lone CR and lone LF; stop at the first zero byte; a final break adds no line.
TStringList SplitLines(std::string_view text);

std::string EncryptText(std::string_view plain, std::string_view password, std::string_view iv = CipherIV);
// DecryptText where the bytes already are, so a large base is not held twice.
std::string DecryptBaseBytes(std::string cipher, std::string_view password, std::string_view iv = CipherIV);
std::string DecryptText(std::string_view cipher, std::string_view password, std::string_view iv = CipherIV);

}  // namespace tarnwick
