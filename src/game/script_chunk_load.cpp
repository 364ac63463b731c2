#include "game/script_chunk_load.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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

int RaiseText(lua_State* state) {
    lua_pushstring(state, static_cast<const char*>(lua_touserdata(state, 1)));
    return lua_error(state);
}

// Pushes the text as the loaders push their messages, but without an allocation outside a
// protected call: the text is raised inside one and stays on the stack as its error object (the
// state's own "not enough memory" message when even that fails).
void PushMessage(lua_State* state, const std::string& text) {
    lua_cpcall(state, RaiseText, const_cast<char*>(text.c_str()));
}

int32_t RefuseBinary(lua_State* state, const char* name) {
    PushMessage(state, std::string(name) + ": precompiled chunk refused (scripts are loaded as text only)");
    return LUA_ERRSYNTAX;
}

std::string FileError(const char* what, const char* path) {
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
}

bool IsBinarySignature(int c) {
    return c == static_cast<unsigned char>(LUA_SIGNATURE[0]);
}

}  // namespace

int32_t ScriptChunk_LoadFile(lua_State* state, const char* path) {
    FileReader reader;
    reader.file = std::fopen(path, "r");
    if (reader.file == nullptr) {
        PushMessage(state, FileError("open", path));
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
    // lua_load makes the chunk name's string inside its own protected call.
    const std::string chunkName = std::string("@") + path;
    int32_t status = lua_load(state, ReadFilePiece, &reader, chunkName.c_str());
    if (std::ferror(reader.file) != 0) {
        lua_pop(state, 1);
        PushMessage(state, FileError("read", path));
        status = LUA_ERRFILE;
    }
    std::fclose(reader.file);
    return status;
}

int32_t ScriptChunk_LoadString(lua_State* state, const char* text) {
    if (IsBinarySignature(static_cast<unsigned char>(text[0]))) return RefuseBinary(state, "string");
    return luaL_loadstring(state, text);
}

namespace {

// The base library's answer to a load: the function, or nil and the message.
int LoadResult(lua_State* state, int32_t status) {
    if (status == 0) return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

int TextLoadString(lua_State* state) {
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    const char* name = luaL_optstring(state, 2, text);
    if (length > 0 && IsBinarySignature(static_cast<unsigned char>(text[0])))
        return LoadResult(state, RefuseBinary(state, lua_isnoneornil(state, 2) ? "string" : name));
    return LoadResult(state, luaL_loadbuffer(state, text, length, name));
}

// load(f): the pieces come from a Lua function; the first non-empty one decides.
struct FunctionReader {
    bool first = true;
    bool refused = false;
};

const char* ReadFunctionPiece(lua_State* state, void* data, size_t* size) {
    FunctionReader* reader = static_cast<FunctionReader*>(data);
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(state, -1)) luaL_error(state, "reader function must return a string");
    // The piece stays in slot 3 (below the loader's own values) until the next call.
    lua_replace(state, 3);
    const char* piece = lua_tolstring(state, 3, size);
    if (reader->first && *size > 0) {
        reader->first = false;
        if (IsBinarySignature(static_cast<unsigned char>(piece[0]))) {
            reader->refused = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

int TextLoad(lua_State* state) {
    const char* name = luaL_optstring(state, 2, "=(load)");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    lua_settop(state, 3);
    FunctionReader reader;
    const int32_t status = lua_load(state, ReadFunctionPiece, &reader, name);
    if (reader.refused) {
        lua_pop(state, 1);
        return LoadResult(state, RefuseBinary(state, name));
    }
    return LoadResult(state, status);
}

}  // namespace

void ScriptChunk_InstallTextLoaders(lua_State* state) {
    lua_register(state, "loadstring", TextLoadString);
    lua_register(state, "load", TextLoad);
}
