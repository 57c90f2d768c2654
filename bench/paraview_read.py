"""One reading of a model file by the Quenmark ParaView reader, timed on
every rank (run by bench/paraview_read.sh):

    mpirun -np N pvbatch --symmetric bench/paraview_read.py PLUGIN MODEL

Each rank reads its piece with one layer of ghost cells, as a surface
filter downstream asks for, and prints one line: the time of the reader's
information pass (the array list: the blocks of the file, its rows passed
over) and of its data pass (the piece, the whole file read and checked), its
cells and points, and the peak resident memory of the process before and
after reading.
"""

import resource
import sys
import time

from paraview import servermanager, simple

plugin, model = sys.argv[1:3]
simple.LoadPlugin(plugin, remote=False, ns=globals())
module = servermanager.vtkProcessModule.GetProcessModule()
rank = module.GetPartitionId()
ranks = module.GetNumberOfLocalPartitions()


def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


before = peak_mb()
start = time.perf_counter()
reader = simple.OpenDataFile(model)  # asks for the information
informed = time.perf_counter()
algorithm = reader.GetClientSideObject()
algorithm.UpdatePiece(rank, ranks, 1)
done = time.perf_counter()
data = algorithm.GetOutputDataObject(0)
ghosts = data.GetCellData().GetArray('vtkGhostType')
own = data.GetNumberOfCells()
if ghosts is not None:
    own = sum(1 for c in range(data.GetNumberOfCells()) if ghosts.GetValue(c) == 0)
print('rank %d of %d: information %.2f s, data %.2f s, read %.2f s; %d cells (%d own), '
      '%d points; peak %.0f MB (%.0f MB before reading)'
      % (rank, ranks, informed - start, done - informed, done - start, data.GetNumberOfCells(),
         own, data.GetNumberOfPoints(), peak_mb(), before), flush=True)
