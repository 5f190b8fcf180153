// A library in the module folder under the module code "NX" that does not declare itself.
extern "C" int NX_VALUE() { return 1; }
