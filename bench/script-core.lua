-- The loop of bench/script-core.cpp in Lua 5.4: 100,000 passes, each with assignments,
-- an if and a call of a function with two parameters and a local. Prints the checks and,
-- last, the seconds the loop took.
local function plus(a, b)
  local c = a + b
  return c
end

local function run()
  local total, odd, even, r = 0, 0, 0, 0
  local i = 1
  while i <= 100000 do
    total = total + 2
    if i % 2 == 1 then
      odd = odd + 1
    else
      even = even + 1
    end
    r = plus(i, 2)
    i = i + 1
  end
  return total, odd, even, r
end

local best = math.huge
local total, odd, even, r
for _ = 1, 5 do
  local start = os.clock()
  total, odd, even, r = run()
  local t = os.clock() - start
  if t < best then best = t end
end
print(string.format("total %d odd %d even %d r %d", total, odd, even, r))
print(string.format("%.6f", best))
