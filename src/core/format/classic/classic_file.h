#pragma once
// The classic base file: the Blowfish-CBC cipher text of the base text under the password's own bytes,
// with a fixed IV. No header. Only the classic format and its own checks use these; everyone else
// reads and writes bases through TBaseFormat and TOpenBase.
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
// accepts.
TReadResult ReadBaseText(const std::filesystem::path& file, std::string_view password, TWipedString& text,
                         std::string_view iv = CipherIV);

// Reads and decrypts the file into passList. Accepted when the text passes PassListCorrect or the file
// is empty. passList holds whatever was decrypted, also on refusal.
TReadResult ReadBaseFile(const std::filesystem::path& file, std::string_view password, TStringList& passList,
                         std::string_view iv = CipherIV);

std::string EncryptText(std::string_view plain, std::string_view password, std::string_view iv = CipherIV);
// DecryptText where the bytes already are, so a large base is not held twice.
std::string DecryptBaseBytes(std::string cipher, std::string_view password, std::string_view iv = CipherIV);
std::string DecryptText(std::string_view cipher, std::string_view password, std::string_view iv = CipherIV);

}  // namespace tarnwick
