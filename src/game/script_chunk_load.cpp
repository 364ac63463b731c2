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

int TextLoadFile(lua_State* state) {
    const char* path = luaL_checkstring(state, 1);
    return LoadResult(state, ScriptChunk_LoadFile(state, path));
}

int TextDoFile(lua_State* state) {
    const char* path = luaL_checkstring(state, 1);
    const int top = lua_gettop(state);
    if (ScriptChunk_LoadFile(state, path) != 0) lua_error(state);
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - top;
}

bool Readable(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// require's searcher of Lua files: the templates of package.path tried in order, as the library's
// own searcher does, but each file loaded as text only.
int TextModuleSearcher(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    lua_getglobal(state, "package");
    if (!lua_istable(state, -1)) luaL_error(state, LUA_QL("package") " must be a table");
    lua_getfield(state, -1, "path");
    const char* templates = lua_tostring(state, -1);
    if (templates == nullptr) luaL_error(state, LUA_QL("package.path") " must be a string");
    const char* module = luaL_gsub(state, name, ".", LUA_DIRSEP);
    luaL_Buffer tried;
    luaL_buffinit(state, &tried);
    for (const char* at = templates; *at != '\0';) {
        if (*at == ';') {
            ++at;
            continue;
        }
        const char* end = std::strchr(at, ';');
        if (end == nullptr) end = at + std::strlen(at);
        lua_pushlstring(state, at, static_cast<size_t>(end - at));
        const char* file = luaL_gsub(state, lua_tostring(state, -1), LUA_PATH_MARK, module);
        lua_remove(state, -2);
        at = end;
        if (!Readable(file)) {
            lua_pushfstring(state, "\n\tno file " LUA_QS, file);
            lua_remove(state, -2);
            luaL_addvalue(&tried);
            continue;
        }
        if (ScriptChunk_LoadFile(state, file) != 0)
            luaL_error(state, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s", name, file,
                       lua_tostring(state, -1));
        return 1;
    }
    luaL_pushresult(&tried);
    return 1;
}

}  // namespace

void ScriptChunk_InstallTextLoaders(lua_State* state) {
    lua_register(state, "loadstring", TextLoadString);
    lua_register(state, "load", TextLoad);
    lua_register(state, "loadfile", TextLoadFile);
    lua_register(state, "dofile", TextDoFile);
    // The second of require's searchers finds Lua files.
    lua_getglobal(state, "package");
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "loaders");
        if (lua_istable(state, -1)) {
            lua_pushcfunction(state, TextModuleSearcher);
            lua_rawseti(state, -2, 2);
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
}
