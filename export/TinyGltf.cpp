// The one translation unit that holds the glTF library's code.
#define TINYGLTF_IMPLEMENTATION
#include "export/TinyGltf.h"
