// The words the show tool's refusals share, in the command-line tool and in the page's maker alike.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>

namespace showtool {

inline std::string Quote(const std::string& text) { return "\"" + text + "\""; }

inline std::string Lower(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

// A whole number from low to high in plain decimal digits; false with the refusal, naming the option,
// in error.
inline bool WholeNumber(const std::string& text, const std::string& name, int low, int high, int& out,
                        std::string& error) {
  long value = -1;
  const bool digits = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
  if (digits) value = strtol(text.c_str(), nullptr, 10);
  if (!digits || value < low || value > high) {
    error = name + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
            Quote(text);
    return false;
  }
  out = (int)value;
  return true;
}

}  // namespace showtool
