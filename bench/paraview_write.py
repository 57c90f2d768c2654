"""A model file written by ParaView in its own formats, for
bench/paraview_read.sh to read beside it:

    pvbatch bench/paraview_write.py PLUGIN MODEL OUT.vtu
    mpirun -np N pvbatch --symmetric bench/paraview_write.py PLUGIN MODEL OUT.pvtu

The model is read by the Quenmark reader and written with ParaView's
default settings of its XML writers: one .vtu, or one .pvtu with a piece
per rank.
"""

import sys

from paraview import simple

plugin, model, out = sys.argv[1:4]
simple.LoadPlugin(plugin, remote=False, ns=globals())
simple.SaveData(out, proxy=simple.OpenDataFile(model))
