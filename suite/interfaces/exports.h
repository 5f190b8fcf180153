// The exports of the sibling libraries are typed once, in the headers of this folder (the
// *_exports.h headers, and cashmgmt.h for cash management): NAME_fn is the type of the export
// NAME, and a list macro names every export of a library. A library declares its exports from
// those types, so that a definition of another type does not compile; the program binds them by
// name to the same types.
#pragma once

// Declares the export name as a function of type name_fn (inside extern "C").
#define SUITE_DECLARE_EXPORT(name) name##_fn name;
