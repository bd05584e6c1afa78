// `agif --plan-to=FILE build ...`, for tools/gimp-build.sh, which makes
// build's animation through GIMP: the command line is taken exactly as build
// takes it (the same refusals, texts and exit status 2), and what build would
// do is written into FILE instead of done.
#pragma once

#include <string>

#include "host/cli/Commands.h"

constexpr const char kPlanToOption[] = "--plan-to=";

// FILE holds NUL-terminated NAME=VALUE entries: a field's option name without
// its dashes and its text (file=OUT.gif, delay=250, dispose=none), a box as
// 1 or 0 (cycle=0), verbose=1 with -v, maker=1 for the GIF maker (0 for a
// plain build), note=TEXT when an option made it plain (unless -q),
// option=--NAME for every option given
// and image=PATH for every frame in order, folders already read. Only what
// was given is there; the bytes are as given (-o - is /dev/stdout).
int WriteBuildPlan(const CommandLine& line, const std::string& planFile);
