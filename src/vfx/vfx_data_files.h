// The effect files and textures the visual effects load themselves: paths relative to the
// current directory, and failures that leave the caller going on without the object.
#pragma once

#include <string>

class ID3DXEffect;
class IDirect3DTexture9;

// "<current directory>/./<relative>" (the current directory read into 1,024 characters).
std::string VfxDataPath(const char* relative);
// The effect with the debug compile flag, or null after a log line carrying the compiler text.
ID3DXEffect* VfxLoadEffect(const char* relative);
// The texture, or null after a log line.
IDirect3DTexture9* VfxLoadTexture(const char* relative);
