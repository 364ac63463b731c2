-- Loaded by the binding generator (-L) before it reads a package: the project's argument types
-- take tolua's number and string tests, and the generated code converts the tested value with an
-- explicit cast to the type (see script_types.h).
_basic['ScriptInt'] = 'number'
_basic['ScriptUInt'] = 'number'
_basic['ScriptFloat'] = 'number'
_basic['ScriptString'] = 'string'
