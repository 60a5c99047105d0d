// The browser back end and what the page's start-up needs of it.
#pragma once

#include <memory>

#include "vl/backend.h"

namespace vl {

// The page as the desktop: always there, so never null.
std::unique_ptr<Backend> make_web_backend();

// Tells the page that the program has ended, and with which exit code.
void report_exit(int code);

}  // namespace vl
