// Secrets: the teacher's password and the class code kept as Argon2id hashes (libsodium's
// crypto_pwhash_str), random tokens for learners and sessions, and the tokens' hashes, which are
// all the store keeps of them.
#pragma once

#include <string>
#include <string_view>

namespace station {

// Starts libsodium; false when it cannot (the station then does not start).
bool InitSecrets();

// An Argon2id hash string of secret (libsodium's interactive limits); throws std::runtime_error
// when the machine has not the memory for it.
std::string HashSecret(std::string_view secret);
bool SecretMatches(std::string_view secret, const std::string& hash);

// bytes random bytes, base64url without padding.
std::string RandomToken(std::size_t bytes = 32);
// The hash a token is stored under (BLAKE2b, hex): a stolen database gives no usable token.
std::string TokenHash(std::string_view token);
// Compares in a time that does not depend on where the texts differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace station
