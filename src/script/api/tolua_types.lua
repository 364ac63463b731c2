-- Loaded by the binding generator (-L) before it reads a package: the project's argument types.
-- ScriptFloat and ScriptString take tolua's number and string tests; ScriptInt and ScriptUInt
-- take the project's own (tolua_isscriptint, tolua_toscriptint, ... in script_types.h), which
-- refuse a number whose truncation the integer type does not hold. The generated code converts the tested value
-- with an explicit cast to the type (see script_types.h).
_basic['ScriptInt'] = 'scriptint'
_basic['ScriptUInt'] = 'scriptuint'
_basic_ctype['scriptint'] = 'lua_Number'
_basic_ctype['scriptuint'] = 'lua_Number'
_basic['ScriptFloat'] = 'number'
_basic['ScriptString'] = 'string'
