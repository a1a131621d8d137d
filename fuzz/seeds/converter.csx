[Conversion]
GameSystem=Fuzzwold
Extension=*.xyz
Template=crew.cst
Application=conv.exe
Description=Other crews
Script=
