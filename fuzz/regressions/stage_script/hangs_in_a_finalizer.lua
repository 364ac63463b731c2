-- A finalizer runs with hooks off, beyond the instruction budget: the state offers no userdata to hang one on.
local proxy = newproxy(true)
getmetatable(proxy).__gc = function() while true do end end
proxy = nil
collectgarbage()
