// The bootstrap script of every script runtime (host-internal): the text of
// HostBootstrap.js, embedded at build time (see cmake/EmbedText.cmake). What
// it expects and returns is described at the top of that file.
//
// A constant; any thread may read it.
#pragma once

#include <string_view>

std::string_view hostBootstrapScript();
