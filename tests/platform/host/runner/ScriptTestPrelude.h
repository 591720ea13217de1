// The prelude that the script test runner puts before a test file: test(),
// the assertions, and the run of the registered tests once the file has run.
#pragma once

#include <string>

// The prelude as a single line, so that the test file's line numbers stay
// the same in stacks.
std::string scriptTestPrelude();
