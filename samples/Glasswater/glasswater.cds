"Data Sheet file v. 1"
# Glasswater Reaches: river-barge crews who ferry memory-glass between the drowned
# towns of the delta. An original sample game system; every section of a data sheet
# appears once. The items are written through the macros of the include file.
$$include glasswater-macros.inc
$$define TIDE 3
gamesystem Glasswater
title "Glasswater Reaches: Crew Ledger"
version 273
level 2
copyright "Glasswater Reaches is an original sample setting made for Runewright."
pageinfo
  lm 720 rm 720 tm 720 bm 720 tabwidth 360 columns 1 columnSpacing 0 charstyle 0
  facename "Arial" pointsize 10 pitch 0 charset 0 textcolor 0 firstindent 0
  lineheight 0 just 0 deftab 720 tabs 2 1440 0 2880 1
end
datafile end
define
  var TideLevel "$(TIDE)"
  func "drift(x)" "x * 2 + TideLevel"
  array "Currents[3]" "1, 2, 4"
end
help ""
strings
  Currency bead
  Realm "The Drowned Delta"
end
dynopt
  opt Glass
    value "Clouded" "1"
    value "Clear" "3"
    value "Singing" "5"
  end
  opt Knot
    value "Bowline" ""
    value "Sheepshank" ""
  end
end
cat Gear
  sort 0
  $$gear(Pole Hook, 3, Tool;Reach, Pulls barges off the mudbanks.)
  $$gear(Tide Lamp, 2, Light;Tool, Burns eel oil; shows the channel at night.)
  $$gear(Cork Vest, 4, Armor, Floats the wearer.)
  sublist "Glass Case" memlist
    $$gear(Padded Box, 1, Container, Holds six shards.)
    $$gear(Listening Horn, 1, Tool;Glass, Lets a reader hear a shard.)
  end
  item "Mooring Line" cat "Tool" cost 1 level "1"
    opt text "Knot" "?*Knot;Bowline" end
  idata "Pole Hook"
    entry reach "3" prereq "$Strength >= 2" end
    entry reach "4" weight "heavy" end
  end
end
cat Callings
  sort 0
  $$calling(Ferrier, 10, Strength)
  $$calling(Glassreader, 12, Memory)
  $$calling(Ropewarden, 8, Nerve)
  # A bargemaster takes command of the barge with its pole and lamp, and only a crew
  # member of steady nerve is trusted with it. The pole and lamp come with the calling
  # but weigh what they weigh, so they count in the load.
  item "Bargemaster" cat "Calling;Nerve" cost 14 level "0"
    prereq "$Nerve >= 3"
    autoitems "?list:Gear;?charge;Gear:Pole Hook;Gear:Tide Lamp"
  idata Wages
    entry calling "Ferrier" beads "4" end
    entry calling "Glassreader" beads "6" end
    entry calling "Ropewarden" beads "3" end
  end
end
cat Charms
  $$charm(Eel Tooth, 2)
  $$charm(Heron Feather, 5)
end
options
  list Finishes
    text "Tarred" "resists the wet"
    text "Etched" "marked with the crew's sign"
  end
  mult "Heirloom" "2"
  text "Glass Grade" "?*Glass;Clear,3"
end
end
