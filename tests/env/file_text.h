// Whole-file reads through a platform, for checks.
#ifndef TNV_TESTS_ENV_FILE_TEXT_H_
#define TNV_TESTS_ENV_FILE_TEXT_H_

#include <string>

#include "platform/env.h"

namespace tnv {

// The whole content of path, or "<missing>" when it cannot be opened.
std::string ReadAllOf(const std::string& path, Env* env = Env::Default());

// Makes path hold exactly text; false when it could not be written.
bool WriteAllOf(const std::string& path, const std::string& text, Env* env = Env::Default());

}  // namespace tnv

#endif  // TNV_TESTS_ENV_FILE_TEXT_H_
