#include "game/script_chunk_load.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

struct FileReader {
    FILE* file = nullptr;
    // The skipped "#" line is read as an empty line, so line numbers stay those of the file.
    bool pendingNewline = false;
    char buffer[4096];
};

const char* ReadFilePiece(lua_State*, void* data, size_t* size) {
    FileReader* reader = static_cast<FileReader*>(data);
    if (reader->pendingNewline) {
        reader->pendingNewline = false;
        *size = 1;
        return "\n";
    }
    if (std::feof(reader->file) != 0) return nullptr;
    *size = std::fread(reader->buffer, 1, sizeof(reader->buffer), reader->file);
    return *size > 0 ? reader->buffer : nullptr;
}

int32_t RefuseBinary(lua_State* state, const char* name) {
    lua_pushfstring(state, "%s: precompiled chunk refused (scripts are loaded as text only)", name);
    return LUA_ERRSYNTAX;
}

bool IsBinarySignature(int c) {
    return c == static_cast<unsigned char>(LUA_SIGNATURE[0]);
}

}  // namespace

int32_t ScriptChunk_LoadFile(lua_State* state, const char* path) {
    FileReader reader;
    reader.file = std::fopen(path, "r");
    if (reader.file == nullptr) {
        lua_pushfstring(state, "cannot open %s: %s", path, std::strerror(errno));
        return LUA_ERRFILE;
    }
    int c = std::getc(reader.file);
    if (c == '#') {
        reader.pendingNewline = true;
        while ((c = std::getc(reader.file)) != EOF && c != '\n') {
        }
        if (c == '\n') c = std::getc(reader.file);
    }
    if (IsBinarySignature(c)) {
        std::fclose(reader.file);
        return RefuseBinary(state, path);
    }
    if (c != EOF) std::ungetc(c, reader.file);
    lua_pushfstring(state, "@%s", path);
    int32_t status = lua_load(state, ReadFilePiece, &reader, lua_tostring(state, -1));
    lua_remove(state, -2);
    if (std::ferror(reader.file) != 0) {
        lua_pop(state, 1);
        lua_pushfstring(state, "cannot read %s: %s", path, std::strerror(errno));
        status = LUA_ERRFILE;
    }
    std::fclose(reader.file);
    return status;
}

int32_t ScriptChunk_LoadString(lua_State* state, const char* text) {
    if (IsBinarySignature(static_cast<unsigned char>(text[0]))) return RefuseBinary(state, "string");
    return luaL_loadstring(state, text);
}
