local s = string.rep("", 2147483647)
print(#s)
