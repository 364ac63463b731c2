local reg = debug.getregistry()
local n = 0
for k, v in pairs(reg) do if type(v) == "thread" then n = n + 1 reg[k] = nil end end
print("unanchored " .. n)
function TraversalCoroutine() collectgarbage() print("collected " .. collectgarbage("count")) end
coroutine.yield()
print("after first")
coroutine.yield()
print("after second")
