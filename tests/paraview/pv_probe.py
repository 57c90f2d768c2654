"""What the Quenmark reader gives in ParaView, written out for the plugin test.

    pvpython pv_probe.py PLUGIN OUT_FOLDER MODEL...
    mpirun -np N pvbatch --symmetric pv_probe.py PLUGIN OUT_FOLDER MODEL...

A MODEL written PATH#ID reads the element array of that id, chosen from the
reader's list of arrays; the list is reported too. One written PATH@MB (or
PATH#ID@MB) is read with only MB megabytes of address space beyond what the
process holds once the reader has its information. For model k, every
process writes OUT_FOLDER/k.rank<r>.txt with what it holds: its points
(global number, ghost mark, coordinates), cells (global number, ghost mark,
the global numbers of their nodes), point arrays and their values, the
active vectors, and the faces of the outer surface and the edges
that the picture's filters (QuenmarkPicture.Layers) give, each as the sorted
global node numbers of its points. A model that cannot be read gives a line
"failed" and the next one is tried: the process goes on.
"""

import os
import resource
import struct
import sys

from paraview import simple
from paraview import servermanager

plugin, out_folder, models = sys.argv[1], sys.argv[2], sys.argv[3:]
simple.LoadPlugin(plugin, remote=False, ns=globals())
import QuenmarkPicture  # embedded in the plugin

module = servermanager.vtkProcessModule.GetProcessModule()
rank = module.GetPartitionId()
ranks = module.GetNumberOfLocalPartitions()

GHOST = 'vtkGhostType'
IDS = 'GlobalNodeIds'


def local(proxy):
    """This process's piece of a proxy's output."""
    proxy.UpdatePipeline()
    return proxy.GetClientSideObject().GetOutputDataObject(0)


def ghost_flags(attributes, count):
    array = attributes.GetArray(GHOST)
    return [array.GetValue(i) if array is not None else 0 for i in range(count)]


def single(point):
    return tuple(struct.unpack('3f', struct.pack('3f', *point)))


def cell_node_ids(data, node_at):
    """The sorted global node numbers of every cell that is not a ghost. The
    edge filter renumbers the points and drops the global ids, so points are
    matched to nodes by their coordinates (distinct in the test models),
    taken in single precision, in which the edge filter gives them."""
    ghosts = ghost_flags(data.GetCellData(), data.GetNumberOfCells())
    cells = []
    for c in range(data.GetNumberOfCells()):
        if ghosts[c]:
            continue
        points = data.GetCell(c).GetPointIds()
        cells.append(sorted(node_at[single(data.GetPoint(points.GetId(k)))]
                            for k in range(points.GetNumberOfIds())))
    return cells


def address_space():
    """The bytes of address space the process holds."""
    with open('/proc/self/status') as status:
        for line in status:
            if line.startswith('VmSize:'):
                return int(line.split()[1]) * 1024
    return 0


def read_within(reader, budget_mb):
    """This process's piece of the reader's output, read with only budget_mb
    megabytes of address space to add (none: no limit)."""
    if budget_mb is None:
        return local(reader)
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (address_space() + (budget_mb << 20), hard))
    try:
        return local(reader)
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (soft, hard))


def probe(model, lines):
    model, _, budget = model.partition('@')
    path, _, asked = model.partition('#')
    reader = simple.OpenDataFile(path)
    if reader is None:
        lines.append('failed no reader')
        return
    reader.UpdatePipelineInformation()
    entries = list(reader.GetProperty('ElementArrayList'))
    lines.append('list %s' % '|'.join(entries))
    if asked:
        reader.ElementArray = [e for e in entries if e.startswith(asked + ':')][0]
    data = read_within(reader, int(budget) if budget else None)
    if data is None or reader.GetDataInformation().GetNumberOfPoints() == 0:
        lines.append('failed')
        return
    points = data.GetNumberOfPoints()
    cells = data.GetNumberOfCells()
    point_ghosts = ghost_flags(data.GetPointData(), points)
    cell_ghosts = ghost_flags(data.GetCellData(), cells)
    lines.append('points %d %d' % (points, point_ghosts.count(0)))
    lines.append('cells %d %d' % (cells, cell_ghosts.count(0)))
    lines.append('celltypes %s' % ' '.join(
        sorted({str(data.GetCellType(c)) for c in range(cells)})))
    ids = data.GetPointData().GetArray(IDS)
    for p in range(points):
        lines.append('point %d %d %r %r %r' % ((ids.GetValue(p), point_ghosts[p]) + data.GetPoint(p)))
    cell_ids = data.GetCellData().GetArray('GlobalElementIds')
    for c in range(cells):
        cell_points = data.GetCell(c).GetPointIds()
        nodes = [ids.GetValue(cell_points.GetId(k)) for k in range(cell_points.GetNumberOfIds())]
        lines.append('cell %d %d %s' % (cell_ids.GetValue(c), cell_ghosts[c],
                                        ' '.join(map(str, nodes))))
    pd = data.GetPointData()
    vectors = pd.GetVectors()
    lines.append('vectors %s' % (vectors.GetName() if vectors else '-'))
    for a in range(pd.GetNumberOfArrays()):
        array = pd.GetArray(a)
        if array.GetName() in (GHOST, IDS):
            continue
        comps = array.GetNumberOfComponents()
        lines.append('array %s %d' % (array.GetName(), comps))
        for p in range(points):
            values = ' '.join(repr(array.GetComponent(p, c)) for c in range(comps))
            lines.append('value %s %d %s' % (array.GetName(), ids.GetValue(p), values))

    layers = QuenmarkPicture.Layers(reader)
    displaced = local(layers['displaced'])
    node_at = {single(displaced.GetPoint(p)): int(ids.GetValue(p)) for p in range(points)}
    for face in cell_node_ids(local(layers['surface']), node_at):
        lines.append('face %s' % ' '.join(map(str, face)))
    for edge in cell_node_ids(local(layers['displaced_edges']), node_at):
        lines.append('edge %s' % ' '.join(map(str, edge)))
    for name in ('surface', 'displaced_edges', 'rest_edges'):
        simple.Delete(layers[name])
    if layers['displaced'] is not reader:
        simple.Delete(layers['displaced'])
    simple.Delete(reader)


for k, path in enumerate(models):
    lines = ['model %s' % path, 'rank %d of %d' % (rank, ranks)]
    try:
        probe(path, lines)
    except Exception as error:  # the process goes on with the next model
        lines.append('failed %s' % error)
    with open(os.path.join(out_folder, '%d.rank%d.txt' % (k, rank)), 'w') as out:
        out.write('\n'.join(lines) + '\n')
print('probed %d models on rank %d of %d' % (len(models), rank, ranks), flush=True)
