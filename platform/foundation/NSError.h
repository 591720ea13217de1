// NSError: why an operation failed, as a domain, a code within that domain
// and a sentence for people (the text a log line shows for the error).
//
// A plain value type. Operations that can fail take a `std::optional<NSError>*`
// out-parameter (may be null when the caller does not care): they leave it
// untouched on success and fill it on failure.
#pragma once

#include <cstdint>
#include <string>

struct NSError {
  std::string domain;
  int64_t code = 0;
  std::string localizedDescription;

  // "Error Domain=<domain> Code=<code> "<description>"", the form a log shows.
  std::string description() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" +
           localizedDescription + "\"";
  }

  friend bool operator==(const NSError&, const NSError&) = default;
};
