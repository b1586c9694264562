// lanxitong-query's exit statuses. With several cards the command ends with
// the worst of theirs, so a larger number is a worse outcome.
#pragma once

namespace lanxitong::cli {

inline constexpr int kExitResult = 0;    // the card's lines were printed
inline constexpr int kExitNoResult = 1;  // the card was not found
inline constexpr int kExitFailed = 2;    // the query failed, or the output could not be written
inline constexpr int kExitUsage = 64;    // the command line is wrong; no card was asked for

}  // namespace lanxitong::cli
