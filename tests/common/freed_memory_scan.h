#pragma once
// For test programs that search memory given back to the heap for secrets. A program that links
// freed_memory_scan.cpp has operator new and delete replaced: blocks start zeroed (so what a freed block
// holds was written while it was in use, not left by an earlier owner), and while a scan runs every
// block is searched for the secrets below before it is freed.
#include <string>

#include "core/model/pass_node.h"

namespace tarnwick::testing {

// In static arrays, so no heap block of the test itself holds them.
inline constexpr char kShortSecret[] = "Zq7#kX";  // "Password Zq7#kX" fits a string's own small buffer
inline constexpr char kLongSecret[] = "a-long-password-that-no-small-buffer-holds-9f3e";
inline constexpr char kScanMaster[] = "a master password longer than a small buffer";

// Starts a scan; FreedSecretBlocks counts the blocks freed with a secret in them since.
void StartFreedMemoryScan();
void StopFreedMemoryScan();
int FreedSecretBlocks();

// A base text with both secrets as passwords, in history entries and in descriptions; long enough that
// every list and text has to grow while it is read.
TStringList SecretBaseLines();

}  // namespace tarnwick::testing
