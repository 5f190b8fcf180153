// The precompiled header of the test programs on Qt is built with this target's flags.
