-- The text-building workload of bench/sketches/text_build.ino, run for arg[1] passes.
local result = ""
local function pass()
  local s = ""
  local i = 0
  while i < 2000 do
    s = s .. i .. ","
    i = i + 1
  end
  result = s
end
local passes = tonumber(arg[1]) or 1
for _ = 1, passes do pass() end
print(#result)
